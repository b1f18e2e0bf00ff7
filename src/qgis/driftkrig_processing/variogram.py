"""driftkrig:variogram: experimental variograms and the fitted model, as
driftkrig-variogram computes them."""

import base64
import html
import math
import os

from qgis.core import (
    QgsProcessing,
    QgsFeature,
    QgsFeatureSink,
    QgsField,
    QgsFields,
    QgsProcessingException,
    QgsProcessingOutputString,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterFeatureSink,
    QgsProcessingParameterFileDestination,
    QgsProcessingParameterNumber,
    QgsProcessingParameterString,
    QgsWkbTypes,
)
from qgis.PyQt.QtCore import QVariant

from . import engine
from .common import DriftkrigAlgorithm, drift_param, drift_value, nclose_param, point_input
from .common import value_field, with_help

TABLE = [("direction", QVariant.String), ("angle", QVariant.Double), ("lag", QVariant.Int),
         ("pairs", QVariant.LongLong), ("distance", QVariant.Double),
         ("semivariance", QVariant.Double)]


def _optional_number(alg, parameters, name, context):
    if parameters.get(name) in (None, ""):
        return None
    v = alg.parameterAsDouble(parameters, name, context)
    return v if v > 0 else None


class VariogramAnalysis(DriftkrigAlgorithm):
    def name(self):
        return "variogram"

    def displayName(self):  # noqa: N802
        return "Experimental variogram and model"

    def summary(self):
        return (
            "driftkrig-variogram on a point layer: the experimental semivariograms (all "
            "directions and each direction) of the values less the drift of order DRIFT, the "
            "spherical model fitted to them and the search suggested for it. The outputs are "
            "the deck's variogram record and search record as text, the lag table as a "
            "table, and an HTML report with the picture of --png.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(point_input())
        self.addParameter(value_field())
        self.addParameter(drift_param(automatic=False))
        self.addParameter(nclose_param())
        number = QgsProcessingParameterNumber.Double
        self.addParameter(with_help(
            QgsProcessingParameterNumber("CUTOFF", "Largest lag distance", number,
                                         optional=True, minValue=0.0),
            "driftkrig-variogram --cutoff: pairs up to this distance (default a third of the "
            "bounding box's diagonal)."))
        self.addParameter(with_help(
            QgsProcessingParameterNumber("WIDTH", "Lag width", number, optional=True,
                                         minValue=0.0),
            "--width: the width of a lag class (default the cutoff over 15)."))
        self.addParameter(with_help(
            QgsProcessingParameterString("DIRECTIONS", "Directions (degrees)",
                                         defaultValue="0 45 90 135", optional=True),
            "--directions: degrees counterclockwise from the x axis, as ANGLE in the deck."))
        self.addParameter(with_help(
            QgsProcessingParameterNumber("TOLERANCE", "Angular tolerance (degrees)", number,
                                         optional=True, minValue=0.0, maxValue=90.0),
            "--tolerance: half the angular width of a direction (default 22.5)."))
        self.addParameter(with_help(
            QgsProcessingParameterBoolean("ISOTROPIC", "Isotropic model only",
                                          defaultValue=False),
            "--isotropic: fit ANGLE 0 and RATIO 1 only."))
        self.addParameter(with_help(
            QgsProcessingParameterBoolean("RAW", "Values as they are (no detrending)",
                                          defaultValue=False),
            "--raw: the values without the drift removed."))
        self.addParameter(with_help(
            QgsProcessingParameterFeatureSink("OUTPUT", "Lag table",
                                              type=QgsProcessing.TypeVector),
            "driftkrig-variogram --table as a table without geometry: direction, angle, lag, "
            "pairs, mean distance, semivariance."))
        self.addParameter(with_help(
            QgsProcessingParameterFileDestination("REPORT", "HTML report", "HTML files (*.html)"),
            "The model, the search and the picture of driftkrig-variogram --png."))
        self.addOutput(QgsProcessingOutputString(
            "VARIOGRAM_RECORD", "Variogram record NUGGET SILL RANGE ANGLE RATIO"))
        self.addOutput(QgsProcessingOutputString("SEARCH_RECORD", "Search record NCLOSE RADIUS"))

    def process(self, parameters, context, feedback):
        source, pts = self.read_points(parameters, context, feedback)
        drift = drift_value(self, parameters, context, automatic=False)
        text = self.parameterAsString(parameters, "DIRECTIONS", context).replace(",", " ")
        try:
            directions = [float(t) for t in text.split()] or None
        except ValueError:
            raise QgsProcessingException(f"DIRECTIONS {text!r} is not a list of degrees")
        a = engine.variogram_analysis(
            pts, drift, _optional_number(self, parameters, "CUTOFF", context),
            _optional_number(self, parameters, "WIDTH", context), directions,
            _optional_number(self, parameters, "TOLERANCE", context),
            self.parameterAsBool(parameters, "ISOTROPIC", context),
            self.parameterAsBool(parameters, "RAW", context), source.sourceName())
        engine.check_cancel(feedback)
        m = a["model"]
        vg = engine.module().Variogram(m["nugget"], m["sill"], m["range"], m["angle"],
                                       m["ratio"])
        search = engine.suggested_search(
            pts, vg, drift, self.parameterAsInt(parameters, "NCLOSE", context))
        record = a["record"]
        search_record = f"{search.nclose} {engine.float_text(search.radius)}"
        feedback.pushInfo(f"{a['note']}")
        feedback.pushInfo(f"VARIOGRAM {record}" +
                          (" (pure nugget)" if a["fit"]["pure_nugget"] else ""))
        feedback.pushInfo(f"NCLOSE RADIUS {search_record} ({search.note})")

        fields = QgsFields()
        for name, kind in TABLE:
            fields.append(QgsField(name, kind))
        sink, dest = self.parameterAsSink(parameters, "OUTPUT", context, fields,
                                          QgsWkbTypes.NoGeometry)
        if sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, "OUTPUT"))
        for table in [a["all"]] + list(a["directions"]):
            for k in range(len(table["pairs"])):
                f = QgsFeature(fields)
                pairs = int(table["pairs"][k])
                dist = float(table["distance"][k])
                gamma = float(table["semivariance"][k])
                f.setAttributes([table["label"], float(table["angle"])
                                 if table["angle"] is not None else None, k + 1, pairs,
                                 dist if pairs and math.isfinite(dist) else None,
                                 gamma if pairs and math.isfinite(gamma) else None])
                sink.addFeature(f, QgsFeatureSink.FastInsert)

        report = self.parameterAsFileOutput(parameters, "REPORT", context)
        write_report(report, source.sourceName(), a, record, search_record, search.note)
        return {"OUTPUT": dest, "REPORT": report, "VARIOGRAM_RECORD": record,
                "SEARCH_RECORD": search_record}


def write_report(path, title, a, record, search_record, search_note):
    png = base64.b64encode(a["png"]).decode("ascii") if a.get("png") else ""
    e = html.escape
    rows = "".join(
        f"<tr><td>{k + 1}</td><td>{int(a['all']['pairs'][k])}</td>"
        f"<td>{a['all']['distance'][k]:.6g}</td><td>{a['all']['semivariance'][k]:.6g}</td></tr>"
        for k in range(len(a["all"]["pairs"])) if a["all"]["pairs"][k])
    text = f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Variogram of {e(title)}</title></head>
<body>
<h1>Variogram of {e(title)}</h1>
<p>{e(a['note'])}</p>
<p>Variogram record NUGGET SILL RANGE ANGLE RATIO: <code>{e(record)}</code>
{' (pure nugget)' if a['fit']['pure_nugget'] else ''}<br>
Search record NCLOSE RADIUS: <code>{e(search_record)}</code> ({e(search_note)})</p>
{f'<p><img alt="experimental variograms and the fitted model" src="data:image/png;base64,{png}"></p>' if png else ''}
<h2>All directions</h2>
<table border="1"><tr><th>lag</th><th>pairs</th><th>distance</th><th>semivariance</th></tr>
{rows}</table>
</body></html>
"""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    temp = path + ".partial"
    with open(temp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temp, path)
