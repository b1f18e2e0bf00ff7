"""driftkrig:crossvalidation: each datum estimated from the others."""

import math

import numpy as np

from qgis.core import (
    QgsFeature,
    QgsFeatureSink,
    QgsField,
    QgsFields,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingParameterFeatureSink,
    QgsProcessingUtils,
)
from qgis.PyQt.QtCore import QVariant

from . import engine
from .common import DriftkrigAlgorithm, point_input, value_field, with_help

# Output field, result attribute, what the report calls it.
COLUMNS = [("estimate", "estimate", "ESTIMATE"), ("error", "error", "ERROR = VALUE - ESTIMATE"),
           ("jackknife", "jackknife", "JNIFE, the squared error over the kriging variance"),
           ("variance", "variance", "the kriging variance")]

# Output name, summary key, what the report calls it.
SUMMARY = [("MEAN_ERROR", "mean_error", "mean error"),
           ("MEAN_SQUARED_ERROR", "mean_squared_error", "mean squared error"),
           ("MEAN_VARIANCE", "mean_variance", "mean kriging variance"),
           ("ERROR_VARIANCE", "error_variance", "variance of the errors"),
           ("JACKKNIFE_MEAN", "jackknife_mean", "mean of JNIFE"),
           ("JACKKNIFE_VARIANCE", "jackknife_variance", "variance of JNIFE")]


class CrossValidation(DriftkrigAlgorithm):
    def name(self):
        return "crossvalidation"

    def displayName(self):  # noqa: N802
        return "Kriging cross-validation"

    def summary(self):
        return (
            "The program's cross-validation (IOPT 1): each datum estimated from the others, "
            "by the driftkrig engine. The output holds the input's features with the "
            "estimate, ERROR, the jackknife term JNIFE and the kriging variance (null where "
            "a datum is not estimated); the six summary statistics over the data estimated "
            "are outputs of the algorithm and are written to the log (with driftkrig's "
            "report's, which count the others as zeros, where some are not estimated). Features without a usable value are "
            "left out of the run (their new fields are null).")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(point_input())
        self.addParameter(value_field())
        for p in self.model_parameters():
            self.addParameter(p)
        self.addParameter(with_help(
            QgsProcessingParameterFeatureSink("OUTPUT", "Cross-validation"),
            "The report's table as a layer: per feature " +
            "; ".join(f"{f}: {what}" for f, _, what in COLUMNS) + "."))
        for name, _, what in SUMMARY:
            self.addOutput(QgsProcessingOutputNumber(name, what[0].upper() + what[1:]))
        self.addOutput(QgsProcessingOutputNumber("ESTIMATED", "Data estimated"))

    def process(self, parameters, context, feedback):
        source, pts = self.read_points(parameters, context, feedback)
        model = self.read_model(pts, parameters, context, feedback)
        cv = engine.cross_validate(pts, model, feedback)
        engine.check_cancel(feedback)

        extra = QgsFields()
        for f, _, _ in COLUMNS:
            extra.append(QgsField(f, QVariant.Double))
        fields = QgsProcessingUtils.combineFields(source.fields(), extra)
        sink, dest = self.parameterAsSink(parameters, "OUTPUT", context, fields,
                                          source.wkbType(), source.sourceCrs())
        if sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, "OUTPUT"))
        row = {fid: k for k, fid in enumerate(pts.fids)}
        n = len(source.fields())
        for feat in source.getFeatures():
            out = QgsFeature(fields)
            out.setGeometry(feat.geometry())
            attrs = list(feat.attributes()) + [None] * len(COLUMNS)
            k = row.get(feat.id())
            if k is not None and not math.isnan(float(cv.estimate[k])):
                for j, (_, key, _) in enumerate(COLUMNS):
                    attrs[n + j] = float(getattr(cv, key)[k])
            out.setAttributes(attrs)
            sink.addFeature(out, QgsFeatureSink.FastInsert)

        results = {"OUTPUT": dest}
        estimated = int(np.count_nonzero(~np.isnan(cv.estimate)))
        results["ESTIMATED"] = estimated
        feedback.pushInfo(f"{estimated} of {len(pts.fids)} data estimated")
        summary = engine.summary_over_estimated(cv)
        if summary is None:
            feedback.pushWarning("fewer than two data estimated: no statistics")
        for name, key, what in SUMMARY:
            results[name] = None if summary is None else summary[key]
            if summary is not None:
                feedback.pushInfo(f"{what}: {engine.float_text(summary[key])}")
        if estimated < len(pts.fids):
            feedback.pushInfo(
                "The statistics are over the data estimated; driftkrig's report counts the "
                f"{len(pts.fids) - estimated} others as zeros: " +
                ", ".join(f"{what} {engine.float_text(cv.summary[key])}"
                          for _, key, what in SUMMARY))
        return results
