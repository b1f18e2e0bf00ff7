"""What the algorithms take from the driftkrig module: the one place that calls it.

The rules (the origin of ``driftkrig-deck --origin auto``, the grid of a
template raster or of bounds, the raster frame and NODATA of
``driftkrig-export``, the fit and the suggested search) are the module's;
this file only carries QGIS's values to them and the results back.
"""

import math
import os
import tempfile
from dataclasses import dataclass, field

import numpy as np
from qgis.core import QgsFeatureRequest, QgsProcessingException, QgsWkbTypes
from qgis.PyQt.QtCore import QVariant

_MODULE_MISSING = (
    "the driftkrig Python module cannot be imported by QGIS's Python ({}): build driftkrig "
    "with the Python module for this Python and install it (cmake --install), or put its "
    "build's python/ folder on PYTHONPATH")


def module():
    """The engine's module, checked to be it (not a folder that shadows it)."""
    try:
        import driftkrig
    except ImportError as e:
        raise QgsProcessingException(_MODULE_MISSING.format(e)) from e
    if not hasattr(driftkrig, "krige_grid") or not hasattr(driftkrig, "_core"):
        raise QgsProcessingException(_MODULE_MISSING.format(
            "'driftkrig' is " + str(getattr(driftkrig, "__file__", "a folder")) +
            ", not the engine's module"))
    return driftkrig


def core():
    return module()._core


def version():
    try:
        import driftkrig
        return getattr(driftkrig, "__version__", "") or "driftkrig"
    except ImportError:
        return "driftkrig module missing"


class Cancelled(Exception):
    """The user pressed Cancel: the run stops and nothing is written."""


def check_cancel(feedback):
    if feedback is not None and feedback.isCanceled():
        raise Cancelled()


# ---------------------------------------------------------------- the points

@dataclass
class Points:
    """The usable features of a layer: coordinates as read (double), values,
    and the origin their float32 coordinates are relative to."""

    x: np.ndarray
    y: np.ndarray
    values: np.ndarray
    fids: list
    origin: tuple = (0.0, 0.0)
    # Features left out, by why.
    left_out: dict = field(default_factory=dict)

    @property
    def dx(self):
        """x relative to the origin (the module rounds them to float32 once)."""
        return self.x - self.origin[0]

    @property
    def dy(self):
        return self.y - self.origin[1]

    def left_out_text(self, field_name):
        n = sum(self.left_out.values())
        if n == 0:
            return ""
        parts = ", ".join(f"{c} {why}" for why, c in self.left_out.items() if c)
        return f"{n} features left out for their {field_name} or point: {parts}"


_FLOAT32_MAX = float(np.finfo(np.float32).max)


def _usable_number(v):
    """The value as a float, or why it is not one."""
    if v is None or (isinstance(v, QVariant) and v.isNull()):
        return None, "null"
    try:
        f = float(v)
    except (TypeError, ValueError):
        return None, "not a number"
    if not math.isfinite(f) or abs(f) > _FLOAT32_MAX:
        return None, "not finite as a float"
    return f, None


def refuse_geographic(source, what="INPUT"):
    crs = source.sourceCrs()
    if crs.isValid() and crs.isGeographic():
        raise QgsProcessingException(
            f"{what} is in a geographic CRS ({crs.authid() or crs.description()}): kriging "
            "distances would be degrees. Reproject the layer to a projected CRS in metres "
            "(Vector > Data Management Tools > Reproject Layer) and run it again.")


def read_points(source, field_name, feedback=None):
    """The features of `source` with a point and a usable `field_name`, in
    the layer's order, with the origin --origin auto would take."""
    refuse_geographic(source)
    index = source.fields().lookupField(field_name)
    if index < 0:
        raise QgsProcessingException(f"the layer has no field {field_name!r}")
    request = QgsFeatureRequest().setSubsetOfAttributes([index])
    xs, ys, vs, fids = [], [], [], []
    left_out = {"null": 0, "not a number": 0, "not finite as a float": 0,
                "without one point": 0}
    for k, f in enumerate(source.getFeatures(request)):
        if k % 1000 == 0:
            check_cancel(feedback)
        g = f.geometry()
        p = None
        if g is not None and not g.isNull() and not g.isEmpty() and \
                QgsWkbTypes.geometryType(g.wkbType()) == QgsWkbTypes.PointGeometry:
            if g.isMultipart():
                parts = g.asMultiPoint()
                p = parts[0] if len(parts) == 1 else None
            else:
                p = g.asPoint()
        if p is None or not (math.isfinite(p.x()) and math.isfinite(p.y())):
            left_out["without one point"] += 1
            continue
        v, why = _usable_number(f.attribute(index))
        if why:
            left_out[why] += 1
            continue
        xs.append(p.x())
        ys.append(p.y())
        vs.append(v)
        fids.append(f.id())
    pts = Points(np.array(xs, dtype=np.float64), np.array(ys, dtype=np.float64),
                 np.array(vs, dtype=np.float64), fids, left_out=left_out)
    if len(fids) == 0:
        raise QgsProcessingException(f"no feature has a point and a usable {field_name}")
    pts.origin = tuple(core().lower_left_origin(pts.x, pts.y))
    return pts


# ----------------------------------------------------------------- the model

@dataclass
class Model:
    variogram: object  # driftkrig.Variogram
    drift: int
    nclose: int
    radius: float
    note: str = ""


def parse_variogram(text):
    """NUGGET SILL RANGE ANGLE RATIO from a text (blanks or commas between),
    or None for an empty text."""
    text = (text or "").strip()
    if not text:
        return None
    fields = text.replace(",", " ").split()
    try:
        numbers = [float(t) for t in fields]
    except ValueError:
        numbers = []
    if len(numbers) != 5:
        raise QgsProcessingException(
            f"VARIOGRAM {text!r} is not five numbers NUGGET SILL RANGE ANGLE RATIO "
            "(the deck's variogram record)")
    try:
        return module().Variogram(*numbers)
    except ValueError as e:
        raise QgsProcessingException(f"VARIOGRAM: {e}") from e


def default_model(pts, drift, nclose):
    """The model and search of a run without VARIOGRAM: the model chooser's
    kept candidate (driftkrig-variogram's and driftkrig-deck's default), the
    drift order and NCLOSE fixed where given (NCLOSE 0: the chooser's)."""
    dk = module()
    try:
        m = dk.choose_model(pts.dx, pts.dy, pts.values, drift=drift, nclose=nclose or None)
    except ValueError as e:
        raise QgsProcessingException(f"no model can be chosen ({e}); give VARIOGRAM")
    return Model(m.variogram, m.drift, int(m.nclose), float(m.radius), m.why)


def suggested_search(pts, vg, drift, nclose):
    """NCLOSE and RADIUS suggested for model `vg` (the chooser's search rule;
    NCLOSE 0: the rule's for the drift order)."""
    s = core().suggest_search(pts.dx, pts.dy, pts.values, vg, nclose, drift)
    return Model(vg, drift, int(s["nclose"]), float(s["radius"]),
                 f"RADIUS suggested: {s['covered']} of {s['queried']} data asked have "
                 f"{s['nclose']} neighbours within it")


def model_for(pts, variogram_text, drift, nclose, radius, feedback):
    """The run's model: VARIOGRAM, DRIFT, NCLOSE and RADIUS as given, the
    defaults where they are not."""
    vg = parse_variogram(variogram_text)
    if vg is None:
        feedback.pushInfo("No VARIOGRAM given: choosing the model by cross-validation")
        m = default_model(pts, drift, nclose)
        feedback.pushInfo(f"VARIOGRAM {record_text(m.variogram)} ({m.note})")
        if radius > 0:
            m.radius = radius
            m.nclose = nclose or m.nclose
        else:
            feedback.pushInfo(f"NCLOSE {m.nclose} RADIUS {float_text(m.radius)}")
        return m
    order = 0 if drift is None else drift
    if radius > 0:
        if nclose == 0:
            nclose = suggested_search(pts, vg, order, 0).nclose
        return Model(vg, order, nclose, radius, "as given")
    m = suggested_search(pts, vg, order, nclose)
    feedback.pushInfo(f"NCLOSE {m.nclose} RADIUS {float_text(m.radius)} ({m.note})")
    return m


def float_text(v):
    """The shortest text that reads back as the float32 `v` (as decks hold it)."""
    t = str(np.float32(v))
    return t[:-2] if t.endswith(".0") else t


def record_text(vg):
    return " ".join(float_text(v) for v in (vg.nugget, vg.sill, vg.range, vg.angle, vg.ratio))


# ------------------------------------------------------------------ the runs

def _progress(feedback, what):
    last = [-1]

    def progress(done, total):
        check_cancel(feedback)
        if feedback is not None and done != last[0]:
            last[0] = done
            feedback.setProgress(100.0 * done / total if total else 100.0)
            feedback.setProgressText(f"{what}: {done} of {total} points")
    return progress


def _run(call, feedback, what, *args, **kwargs):
    dk = module()
    try:
        r = call(*args, progress=_progress(feedback, what), **kwargs)
    except dk.KrigingError as e:
        text = str(e)
        if feedback is not None:
            feedback.reportError(text, True)
        raise QgsProcessingException(text) from e
    except ValueError as e:
        raise QgsProcessingException(str(e)) from e
    for w in r.warnings:
        if feedback is not None:
            feedback.pushWarning(w)
    if feedback is not None:
        feedback.setProgress(100.0)
    return r


def krige(pts, model, grid, feedback):
    """The grid run on the points' float32 coordinates (relative to the origin)."""
    dk = module()
    return _run(dk.krige_grid, feedback, "kriging", pts.dx, pts.dy, pts.values, model.variogram,
                grid, drift=model.drift, nclose=model.nclose, radius=model.radius)


def cross_validate(pts, model, feedback):
    dk = module()
    return _run(dk.cross_validate, feedback, "cross-validation", pts.dx, pts.dy, pts.values,
                model.variogram, drift=model.drift, nclose=model.nclose, radius=model.radius)


def summary_over_estimated(cv):
    """The six statistics over the data estimated, by the program's
    arithmetic (its report counts the others as zeros); None for fewer than
    two."""
    estimated = ~np.isnan(cv.estimate)
    if estimated.all():
        return cv.summary
    if estimated.sum() < 2:
        return None
    return core().cv_summary(cv.error[estimated], cv.variance[estimated],
                             cv.jackknife[estimated])


def variogram_analysis(pts, drift, cutoff, width, directions, tolerance, isotropic, raw,
                       title):
    """driftkrig-variogram's analysis of the points, with its picture (PNG)."""
    try:
        return core().analyse_variogram(pts.dx, pts.dy, pts.values, drift, raw, cutoff, width,
                                        directions, tolerance, isotropic, False, None,
                                        picture_title=title)
    except ValueError as e:
        raise QgsProcessingException(str(e)) from e


# ------------------------------------------------------------------ the grid

def template_geotransform(layer):
    """The template's size and geotransform: GDAL's own where GDAL reads
    it, else from the layer's extent (north up)."""
    if layer.providerType() == "gdal":
        from osgeo import gdal

        ds = gdal.Open(layer.source().split("|")[0])
        if ds is not None:
            return ds.RasterXSize, ds.RasterYSize, tuple(ds.GetGeoTransform())
    e = layer.extent()
    return layer.width(), layer.height(), (e.xMinimum(), layer.rasterUnitsPerPixelX(), 0.0,
                                           e.yMaximum(), 0.0, -layer.rasterUnitsPerPixelY())


def _placed(call, *args):
    try:
        r = call(*args)
    except ValueError as e:
        raise QgsProcessingException(str(e)) from e
    return r["grid"], r["node_shift"]


def grid_like(layer, origin):
    """The template's cell centres as the grid record relative to `origin`
    (driftkrig-deck --like's rule) and the largest node shift in float32."""
    ncol, nrow, gt = template_geotransform(layer)
    return _placed(core().grid_of_raster, ncol, nrow, gt, origin[0], origin[1])


def grid_over(rect, cell, origin):
    """Cells of `cell` covering `rect` from its lower-left corner
    (driftkrig-deck --bounds --cell's rule)."""
    return _placed(core().grid_over, rect.xMinimum(), rect.yMinimum(), rect.xMaximum(),
                   rect.yMaximum(), cell, cell, origin[0], origin[1])


def _driver_for(path):
    from osgeo import gdal
    from qgis.core import QgsRasterFileWriter

    ext = os.path.splitext(path)[1].lstrip(".")
    name = QgsRasterFileWriter.driverForExtension(ext) if ext else "GTiff"
    drv = gdal.GetDriverByName(name or "GTiff")
    if drv is None or drv.GetMetadataItem(gdal.DCAP_CREATE) != "YES":
        raise QgsProcessingException(f"{path}: GDAL cannot create a raster of this kind "
                                     "(use .tif)")
    return drv


def write_raster(path, grid, origin, result, crs):
    """Estimate and kriging variance as two float32 bands with
    driftkrig-export's geotransform and NODATA, written to a temporary
    beside `path` and renamed when complete."""
    from osgeo import gdal, osr

    frame = core().raster_frame(grid, origin[0], origin[1])
    nodata = frame["nodata"]
    bands = []
    for a in (result.estimate, result.variance):
        a = np.where(np.isnan(a), np.float32(nodata), a).astype(np.float32)
        if frame["flip_rows"]:
            a = a[::-1, :]
        if frame["flip_cols"]:
            a = a[:, ::-1]
        bands.append(np.ascontiguousarray(a))
    drv = _driver_for(path)
    folder = os.path.dirname(os.path.abspath(path))
    ext = os.path.splitext(path)[1] or ".tif"
    fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", suffix=ext,
                                dir=folder)
    os.close(fd)
    try:
        nrow, ncol = bands[0].shape
        ds = drv.Create(temp, ncol, nrow, 2, gdal.GDT_Float32)
        if ds is None:
            raise QgsProcessingException(f"{path}: GDAL cannot create it: "
                                         f"{gdal.GetLastErrorMsg()}")
        ds.SetGeoTransform(frame["geotransform"])
        if crs is not None and crs.isValid():
            srs = osr.SpatialReference()
            srs.ImportFromWkt(crs.toWkt(crs.WKT_PREFERRED_GDAL))
            ds.SetSpatialRef(srs)
        for k, (a, name) in enumerate(zip(bands, ("estimate", "kriging variance")), 1):
            b = ds.GetRasterBand(k)
            b.SetDescription(name)
            b.SetNoDataValue(nodata)
            b.WriteArray(a)
        ds.FlushCache()
        ds = None
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.remove(temp)
        raise
