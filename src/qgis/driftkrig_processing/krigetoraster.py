"""driftkrig:krigetoraster: a point layer kriged on a raster's cells."""

import numpy as np
from qgis.core import (
    QgsProcessingException,
    QgsProcessingParameterExtent,
    QgsProcessingParameterNumber,
    QgsProcessingParameterRasterDestination,
    QgsProcessingParameterRasterLayer,
)

from . import engine
from .common import DriftkrigAlgorithm, point_input, value_field, with_help


class KrigeToRaster(DriftkrigAlgorithm):
    def name(self):
        return "krigetoraster"

    def displayName(self):  # noqa: N802
        return "Kriging to raster"

    def summary(self):
        return (
            "Universal kriging of a point layer's values on the centres of a raster's cells, "
            "by the driftkrig engine (the same floats as the program's GRID.OUT).<br>"
            "The nodes are the cells of TEMPLATE (driftkrig-deck --like) or cells of "
            "CELL_SIZE covering EXTENT from its lower-left corner (--bounds, --cell). "
            "Coordinates are taken relative to the points' lower-left corner "
            "(--origin auto), so that float32 loses nothing.<br>"
            "The output has two float32 bands, the estimate and the kriging variance, "
            "NODATA where a node has no estimate, in the layer's CRS.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(point_input())
        self.addParameter(value_field())
        self.addParameter(with_help(
            QgsProcessingParameterRasterLayer("TEMPLATE", "Template raster (its cells)",
                                              optional=True),
            "The grid record NROW NCOL YTOP XRIGHT DY DX from a raster: one node at each "
            "cell centre (driftkrig-deck --like). Takes precedence over EXTENT."))
        self.addParameter(with_help(
            QgsProcessingParameterExtent("EXTENT", "Extent (without a template)",
                                         optional=True),
            "Without TEMPLATE: the grid covers this extent with cells of CELL_SIZE, from its "
            "lower-left corner (driftkrig-deck --bounds)."))
        self.addParameter(with_help(
            QgsProcessingParameterNumber("CELL_SIZE", "Cell size (with an extent)",
                                         QgsProcessingParameterNumber.Double, optional=True,
                                         minValue=0.0),
            "DX and DY of the grid record, in the layer's units (driftkrig-deck --cell)."))
        for p in self.model_parameters():
            self.addParameter(p)
        self.addParameter(with_help(
            QgsProcessingParameterRasterDestination("OUTPUT", "Kriged raster"),
            "GRID.OUT as a raster: band 1 ESTIMATE, band 2 the kriging variance, NODATA "
            "where the program writes no record (driftkrig-export's layout)."))

    def process(self, parameters, context, feedback):
        source, pts = self.read_points(parameters, context, feedback)
        crs = source.sourceCrs()
        template = self.parameterAsRasterLayer(parameters, "TEMPLATE", context)
        if template is not None:
            if template.crs().isValid() and crs.isValid() and template.crs() != crs:
                feedback.pushWarning(f"TEMPLATE is in {template.crs().authid()}, the points "
                                     f"in {crs.authid()}: the cells are taken in the points' "
                                     "coordinates")
            grid, shift = engine.grid_like(template, pts.origin)
        else:
            if parameters.get("EXTENT") in (None, ""):
                raise QgsProcessingException("give TEMPLATE, or EXTENT and CELL_SIZE")
            rect = self.parameterAsExtent(parameters, "EXTENT", context, crs)
            cell = self.parameterAsDouble(parameters, "CELL_SIZE", context)
            if rect.isNull() or not cell > 0:
                raise QgsProcessingException("give TEMPLATE, or EXTENT and CELL_SIZE")
            grid, shift = engine.grid_over(rect, cell, pts.origin)
        f = engine.float_text
        feedback.pushInfo(f"Grid NROW NCOL YTOP XRIGHT DY DX: {grid.nrow} {grid.ncol} "
                          f"{f(grid.ytop)} {f(grid.xright)} {f(grid.dy)} {f(grid.dx)}")
        if shift > 0:
            feedback.pushWarning(f"in float32 the grid's nodes lie up to {shift:.9g} from "
                                 "the cell centres meant")
        engine.check_cancel(feedback)
        model = self.read_model(pts, parameters, context, feedback)
        result = engine.krige(pts, model, grid, feedback)
        estimated = int(np.count_nonzero(~np.isnan(result.estimate)))
        feedback.pushInfo(f"{estimated} of {grid.nrow * grid.ncol} nodes estimated")
        engine.check_cancel(feedback)
        out = self.parameterAsOutputLayer(parameters, "OUTPUT", context)
        engine.write_raster(out, grid, pts.origin, result, crs)
        return {"OUTPUT": out}
