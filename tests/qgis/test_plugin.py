"""The driftkrig Processing provider in QGIS, held to the engine's floats and to
the command-line path (driftkrig-deck, driftkrig, driftkrig-export)."""
import os
import subprocess
import threading
import time

import numpy as np
import pytest
from osgeo import gdal, ogr

import driftkrig
from driftkrig import _core, _fields

from conftest import Feedback, tool

gdal.UseExceptions()

MODEL = "20 800 600 30 2"
NCLOSE, RADIUS, DRIFT = 12, 500.0, 1
# The model as the plugin takes it: VARIOGRAM, DRIFT (choice k is order k - 1),
# NCLOSE, RADIUS.
MODEL_PARAMS = {"VARIOGRAM": MODEL, "DRIFT": DRIFT + 1, "NCLOSE": NCLOSE, "RADIUS": RADIUS}


def layer_points(path, field="zinc"):
    ds = ogr.Open(path)
    lyr = ds.GetLayer(0)
    x, y, v = [], [], []
    for f in lyr:
        g = f.GetGeometryRef()
        x.append(g.GetX())
        y.append(g.GetY())
        v.append(f.GetField(field))
    return np.array(x), np.array(y), np.array(v, dtype=float)


def bands(path):
    ds = gdal.Open(path)
    a = [ds.GetRasterBand(k).ReadAsArray() for k in (1, 2)]
    return ds, a


def as_pixels(a, nodata):
    return np.where(np.isnan(a), np.float32(nodata), a).astype(np.float32)


def krige_template(processing, samples, template, out, feedback=None, model=MODEL_PARAMS):
    """driftkrig:krigetoraster on the example's cells; the output read back."""
    processing.run("driftkrig:krigetoraster", {"INPUT": samples, "FIELD": "zinc",
                                               "TEMPLATE": template, **model, "OUTPUT": out},
                   feedback=feedback)
    return bands(out)


def make_deck(tmp_path, samples, *options, name="zinc.dat"):
    deck = tmp_path / name
    subprocess.run([tool("DRIFTKRIG_DECK_BIN"), "--value", "zinc", "--origin", "auto",
                    "--variogram", MODEL, "--drift", str(DRIFT), "--nclose", str(NCLOSE),
                    "--radius", str(RADIUS), *options, samples, str(deck)],
                   check=True, capture_output=True)
    return deck


def test_the_module_is_the_engines(qgis_app):
    # QGIS put the plugins' folder on sys.path; `driftkrig` is still the
    # engine's module, not a plugin folder.
    import sys

    plugins = os.path.realpath(os.environ["DRIFTKRIG_PLUGINS"])
    assert plugins in [os.path.realpath(p) for p in sys.path if p]
    assert hasattr(driftkrig, "krige_grid") and hasattr(driftkrig, "_core")
    here = os.path.realpath(driftkrig.__file__)
    assert here.startswith(os.path.realpath(os.environ["DRIFTKRIG_MODULE_DIR"]))
    from qgis.core import QgsApplication

    ids = sorted(a.id() for a in QgsApplication.processingRegistry()
                 .providerById("driftkrig").algorithms())
    assert ids == ["driftkrig:crossvalidation", "driftkrig:krigetoraster", "driftkrig:variogram"]


def test_every_parameter_says_what_the_deck_calls_it(qgis_app):
    from qgis.core import QgsApplication

    deck_words = {"INPUT": "VALUE Y X", "FIELD": "VALUE", "TEMPLATE": "NROW NCOL YTOP",
                  "EXTENT": "--bounds", "CELL_SIZE": "DX and DY", "VARIOGRAM": "NUGGET SILL",
                  "DRIFT": "ISTAT", "NCLOSE": "NCLOSE", "RADIUS": "RADIUS", "OUTPUT": "GRID.OUT"}
    alg = QgsApplication.processingRegistry().algorithmById("driftkrig:krigetoraster")
    for p in alg.parameterDefinitions():
        assert deck_words[p.name()] in p.help(), p.name()
    for name in ("driftkrig:crossvalidation", "driftkrig:variogram"):
        for p in QgsApplication.processingRegistry().algorithmById(name).parameterDefinitions():
            assert p.help(), (name, p.name())


def test_krige_to_raster_gives_the_engines_floats(processing, feedback, samples, template,
                                                  tmp_path):
    out = str(tmp_path / "zinc.tif")
    ds, (est, var) = krige_template(processing, samples, template, out, feedback)
    # The engine on the deck the command line writes for the same model.
    deck = driftkrig.read_deck(make_deck(tmp_path, samples, "--like", template))
    r = deck.run()
    frame = _core.raster_frame(deck.grid, 500015.0, 5000000.0)
    for got, want in ((est, r.estimate), (var, r.variance)):
        assert np.array_equal(got.view(np.uint32),
                              as_pixels(want, frame["nodata"]).view(np.uint32))
    assert np.isnan(r.estimate).sum() < r.estimate.size  # something estimated
    assert ds.GetRasterBand(1).GetNoDataValue() == frame["nodata"]
    assert ds.GetRasterBand(1).GetDescription() == "estimate"
    assert ds.GetRasterBand(2).GetDescription() == "kriging variance"
    t = gdal.Open(template)
    assert ds.GetGeoTransform() == t.GetGeoTransform()
    points = ogr.Open(samples)  # kept: the layer lives only as long as its dataset
    assert ds.GetSpatialRef().IsSame(points.GetLayer(0).GetSpatialRef())
    assert any("500015 5000000" in i for i in feedback.infos)
    assert feedback.progress and feedback.progress[-1] == 100


def test_the_default_model_is_the_model_choosers(processing, feedback, samples, template,
                                                  tmp_path):
    out = str(tmp_path / "default.tif")
    _, (est, _) = krige_template(processing, samples, template, out, feedback, model={})
    x, y, v = layer_points(samples)
    ox, oy = _core.lower_left_origin(x, y)
    m = driftkrig.choose_model(x - ox, y - oy, v)
    grid = _core.grid_of_raster(80, 60, gdal.Open(template).GetGeoTransform(), ox, oy)["grid"]
    r = driftkrig.krige_grid(x - ox, y - oy, v, m.variogram, grid, drift=m.drift,
                             nclose=m.nclose, radius=m.radius)
    assert np.array_equal(est, as_pixels(r.estimate, -3.4028234663852886e38))
    assert any(m.why in i for i in feedback.infos)


def test_agrees_with_the_command_line_to_grid_outs_digits(processing, samples, template,
                                                          tmp_path):
    deck = make_deck(tmp_path, samples, "--like", template)
    subprocess.run([tool("DRIFTKRIG_BIN"), deck.name], cwd=tmp_path, check=True,
                   capture_output=True)
    cli = str(tmp_path / "cli.tif")
    subprocess.run([tool("DRIFTKRIG_EXPORT_BIN"), "--crs", "EPSG:32631", str(deck),
                    str(tmp_path / "GRID.OUT"), cli], check=True, capture_output=True)
    out = str(tmp_path / "plugin.tif")
    mine, (est, var) = krige_template(processing, samples, template, out)
    theirs, (cest, cvar) = bands(cli)
    assert mine.GetGeoTransform() == theirs.GetGeoTransform()
    # The plugin's floats printed as GRID.OUT prints them are GRID.OUT.
    g = driftkrig.read_deck(deck).grid
    records = [_fields.grid_record(r + 1, c + 1, g.y[r], g.x[c], est[r, c], var[r, c])
               for r in range(g.nrow) for c in range(g.ncol)
               if est[r, c] != np.float32(-3.4028235e38)]
    assert b"".join(records) == (tmp_path / "GRID.OUT").read_bytes()
    # And the command line's raster holds those digits read back.
    nodata = np.float32(-3.4028235e38)
    assert np.array_equal(est == nodata, cest == nodata)
    assert np.allclose(est, cest, rtol=1e-6, atol=1e-6)
    assert np.allclose(var, cvar, rtol=1e-6, atol=1e-6)


def test_qgis_process_runs_it_as_a_script_would(samples, template, tmp_path, qgis_app,
                                                processing):
    binary = os.environ.get("DRIFTKRIG_QGIS_PROCESS")
    if not binary:
        pytest.skip("qgis_process not found")
    env = dict(os.environ, QGIS_PLUGINPATH=os.environ["DRIFTKRIG_PLUGINS"],
               HOME=str(tmp_path / "home"), XDG_DATA_HOME=str(tmp_path / "home/.local/share"),
               XDG_CONFIG_HOME=str(tmp_path / "home/.config"))
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)
    subprocess.run([binary, "plugins", "enable", "driftkrig_processing"], env=env, check=True,
                   capture_output=True)
    out = str(tmp_path / "qp.tif")
    p = subprocess.run([binary, "run", "driftkrig:krigetoraster", "--", f"INPUT={samples}",
                        "FIELD=zinc", f"TEMPLATE={template}", f"VARIOGRAM={MODEL}",
                        f"DRIFT={DRIFT + 1}", f"NCLOSE={NCLOSE}", f"RADIUS={RADIUS}",
                        f"OUTPUT={out}"], env=env, capture_output=True, text=True)
    assert p.returncode == 0, p.stdout + p.stderr
    ref = str(tmp_path / "ref.tif")
    a, (e1, v1) = bands(out)
    b, (e2, v2) = krige_template(processing, samples, template, ref)
    assert np.array_equal(e1, e2) and np.array_equal(v1, v2)
    assert a.GetGeoTransform() == b.GetGeoTransform()


def test_cross_validation_layer_is_driftkrigs_table(processing, feedback, samples, tmp_path):
    out = str(tmp_path / "cv.gpkg")
    r = processing.run("driftkrig:crossvalidation", {"INPUT": samples, "FIELD": "zinc",
                                                     **MODEL_PARAMS, "OUTPUT": out},
                       feedback=feedback)
    deck_path = make_deck(tmp_path, samples, "--cv", name="cv.dat")
    run = subprocess.run([tool("DRIFTKRIG_BIN"), deck_path.name], cwd=tmp_path, check=True,
                         capture_output=True)
    deck = driftkrig.read_deck(deck_path)
    cv = deck.run()
    layer_ds = ogr.Open(out)
    got = {k: [] for k in ("estimate", "error", "jackknife", "variance")}
    for f in layer_ds.GetLayer(0):
        for k in got:
            got[k].append(f.GetField(k))
    for k, values in got.items():
        want = getattr(cv, k)
        assert [None if np.isnan(w) else float(w) for w in want] == values, k
    lines = b"".join(_fields.cv_line(i + 1, deck.y[i], deck.x[i], deck.values[i],
                                     np.float32(got["estimate"][i]), np.float32(got["error"][i]),
                                     np.float32(got["jackknife"][i]),
                                     np.float32(got["variance"][i]))
                     for i in range(len(deck.x)) if got["estimate"][i] is not None)
    assert lines and lines in run.stdout
    summary = _fields.cv_summary(r["MEAN_ERROR"], r["MEAN_SQUARED_ERROR"], r["MEAN_VARIANCE"],
                                 r["ERROR_VARIANCE"], r["JACKKNIFE_MEAN"],
                                 r["JACKKNIFE_VARIANCE"])
    assert summary in run.stdout
    assert any(i.startswith("mean squared error") for i in feedback.infos)


def test_cancel_stops_a_large_run_promptly_and_writes_nothing(processing, samples, tmp_path):
    from qgis.core import QgsProcessingException

    fb = Feedback()
    out = tmp_path / "large.tif"
    cancelled_at = []

    def cancel():
        cancelled_at.append(time.monotonic())
        fb.cancel()

    timer = threading.Timer(0.5, cancel)
    timer.start()
    with pytest.raises(QgsProcessingException, match="Cancelled"):
        processing.run("driftkrig:krigetoraster", {
            "INPUT": samples, "FIELD": "zinc", "EXTENT": "500000,502000,5000000,5001500",
            "CELL_SIZE": 1.0, "VARIOGRAM": MODEL, "DRIFT": 4, "NCLOSE": 30, "RADIUS": 800,
            "OUTPUT": str(out)}, feedback=fb)
    ended = time.monotonic()
    timer.cancel()
    assert cancelled_at, "the run ended before Cancel"
    assert ended - cancelled_at[0] < 0.5
    assert 0 < max(fb.progress) < 100
    assert list(tmp_path.iterdir()) == []


def memory_layer(crs, rows):
    from qgis.core import QgsFeature, QgsField, QgsGeometry, QgsPointXY, QgsVectorLayer
    from qgis.PyQt.QtCore import QVariant

    lyr = QgsVectorLayer(f"Point?crs={crs}", "pts", "memory")
    lyr.dataProvider().addAttributes([QgsField("zinc", QVariant.Double)])
    lyr.updateFields()
    feats = []
    for x, y, v in rows:
        f = QgsFeature(lyr.fields())
        f.setGeometry(QgsGeometry.fromPointXY(QgsPointXY(float(x), float(y))))
        f.setAttributes([None if v is None else float(v)])
        feats.append(f)
    lyr.dataProvider().addFeatures(feats)
    return lyr


def test_a_geographic_layer_is_refused_with_a_word_to_reproject(processing, feedback, tmp_path):
    from qgis.core import QgsProcessingException

    rng = np.random.default_rng(3)
    lyr = memory_layer("EPSG:4326", [(5 + rng.random(), 52 + rng.random(), rng.random())
                                     for _ in range(20)])
    with pytest.raises(QgsProcessingException, match="geographic CRS.*Reproject"):
        processing.run("driftkrig:krigetoraster", {
            "INPUT": lyr, "FIELD": "zinc", "EXTENT": "5,6,52,53", "CELL_SIZE": 0.1,
            "VARIOGRAM": MODEL, "OUTPUT": str(tmp_path / "geo.tif")}, feedback=feedback)
    assert not (tmp_path / "geo.tif").exists()


def test_null_values_are_left_out_and_counted(processing, feedback, samples, tmp_path):
    x, y, v = layer_points(samples)
    rows = [(xi, yi, None if i % 7 == 3 else vi) for i, (xi, yi, vi) in enumerate(zip(x, y, v))]
    lyr = memory_layer("EPSG:32631", rows)
    out = str(tmp_path / "cv.gpkg")
    processing.run("driftkrig:crossvalidation", {"INPUT": lyr, "FIELD": "zinc",
                                                 **MODEL_PARAMS, "OUTPUT": out},
                   feedback=feedback)
    nulls = sum(1 for r in rows if r[2] is None)
    assert any(w.startswith(f"{nulls} features left out") and f"{nulls} null" in w
               for w in feedback.warnings), feedback.warnings
    keep = np.array([r[2] is not None for r in rows])
    ox, oy = _core.lower_left_origin(x[keep], y[keep])
    cv = driftkrig.cross_validate(x[keep] - ox, y[keep] - oy, v[keep],
                                  driftkrig.Variogram(20, 800, 600, 30, 2), drift=DRIFT,
                                  nclose=NCLOSE, radius=RADIUS)
    layer_ds = ogr.Open(out)
    got = [f.GetField("estimate") for f in layer_ds.GetLayer(0)]
    assert len(got) == len(rows)
    assert [g for g, k in zip(got, keep) if not k] == [None] * nulls
    assert [g for g, k in zip(got, keep) if k] == \
        [None if np.isnan(e) else float(e) for e in cv.estimate]


def test_selected_features_only(processing, samples, tmp_path):
    from qgis.core import QgsProcessingFeatureSourceDefinition, QgsProject, QgsVectorLayer

    lyr = QgsVectorLayer(samples, "samples", "ogr")
    QgsProject.instance().addMapLayer(lyr)
    try:
        ids = sorted(f.id() for f in lyr.getFeatures())[:150]
        lyr.selectByIds(ids)
        fb = Feedback()
        out = str(tmp_path / "sel.tif")
        processing.run("driftkrig:krigetoraster", {
            "INPUT": QgsProcessingFeatureSourceDefinition(lyr.id(), True), "FIELD": "zinc",
            "EXTENT": "500000,502000,5000000,5001500", "CELL_SIZE": 100.0, **MODEL_PARAMS,
            "OUTPUT": out}, feedback=fb)
        assert any(i.startswith("150 data") for i in fb.infos)
        x, y, v = layer_points(samples)
        x, y, v = x[:150], y[:150], v[:150]
        ox, oy = _core.lower_left_origin(x, y)
        grid = _core.grid_over(500000, 5000000, 502000, 5001500, 100.0, 100.0, ox, oy)["grid"]
        r = driftkrig.krige_grid(x - ox, y - oy, v, driftkrig.Variogram(20, 800, 600, 30, 2),
                                 grid, drift=DRIFT, nclose=NCLOSE, radius=RADIUS)
        _, (est, _) = bands(out)
        assert np.array_equal(est, as_pixels(r.estimate, -3.4028234663852886e38))
    finally:
        QgsProject.instance().removeMapLayer(lyr.id())


def test_a_failing_run_reports_the_programs_failure_text(processing, tmp_path):
    from qgis.core import QgsProcessingException

    # One datum: the summary's variances divide by NDATA - 1 = 0, which the
    # program ends with a failure report.
    lyr = memory_layer("EPSG:32631", [(0, 0, 1.0)])
    fb = Feedback()
    with pytest.raises(QgsProcessingException) as e:
        processing.run("driftkrig:crossvalidation", {"INPUT": lyr, "FIELD": "zinc",
                                                     "VARIOGRAM": MODEL, "RADIUS": 10,
                                                     "OUTPUT": str(tmp_path / "f.gpkg")},
                       feedback=fb)
    with pytest.raises(driftkrig.KrigingError) as want:
        driftkrig.cross_validate([0.0], [0.0], [1.0], driftkrig.Variogram(20, 800, 600, 30, 2),
                                 nclose=16, radius=10)
    assert str(want.value) in str(e.value)
    assert str(want.value) in fb.errors
    assert not (tmp_path / "f.gpkg").exists()


def test_variogram_gives_the_records_the_table_and_the_picture(processing, feedback, samples,
                                                               tmp_path):
    report = tmp_path / "vg.html"
    r = processing.run("driftkrig:variogram", {"INPUT": samples, "FIELD": "zinc", "DRIFT": 1,
                                               "OUTPUT": str(tmp_path / "lags.csv"),
                                               "REPORT": str(report)}, feedback=feedback)
    x, y, v = layer_points(samples)
    ox, oy = _core.lower_left_origin(x, y)
    vg = driftkrig.fit_variogram(x - ox, y - oy, v, drift=1)
    assert [np.float32(t) for t in r["VARIOGRAM_RECORD"].split()] == \
        [np.float32(t) for t in (vg.nugget, vg.sill, vg.range, vg.angle, vg.ratio)]
    s = _core.suggest_search(x - ox, y - oy, v, vg, 0, 1)
    nclose, radius = r["SEARCH_RECORD"].split()
    assert (int(nclose), np.float32(radius)) == (s["nclose"], np.float32(s["radius"]))
    ev = driftkrig.experimental_variogram(x - ox, y - oy, v, drift=1)
    lags = open(tmp_path / "lags.csv").read().splitlines()
    assert len(lags) == 1 + len(ev["all"]["pairs"]) * (1 + len(ev["directions"]))
    text = report.read_text()
    assert "data:image/png;base64," in text and r["VARIOGRAM_RECORD"] in text


def test_statistics_are_over_the_data_estimated(processing, samples, tmp_path):
    fb = Feedback()
    r = processing.run("driftkrig:crossvalidation", {"INPUT": samples, "FIELD": "zinc",
                                                     **MODEL_PARAMS, "RADIUS": 90.0,
                                                     "OUTPUT": str(tmp_path / "cv.gpkg")},
                       feedback=fb)
    x, y, v = layer_points(samples)
    ox, oy = _core.lower_left_origin(x, y)
    cv = driftkrig.cross_validate(x - ox, y - oy, v, driftkrig.Variogram(20, 800, 600, 30, 2),
                                  drift=DRIFT, nclose=NCLOSE, radius=90.0)
    est = ~np.isnan(cv.estimate)
    assert 2 <= est.sum() < len(est) and r["ESTIMATED"] == est.sum()
    e = cv.error[est].astype(float)
    assert r["MEAN_ERROR"] == pytest.approx(e.mean(), rel=1e-5)
    assert r["MEAN_SQUARED_ERROR"] == pytest.approx((e * e).mean(), rel=1e-5)
    assert r["MEAN_VARIANCE"] == pytest.approx(cv.variance[est].astype(float).mean(), rel=1e-5)
    assert r["MEAN_SQUARED_ERROR"] != pytest.approx(cv.summary["mean_squared_error"], rel=1e-3)
    assert any("counts the" in i and str(len(est) - est.sum()) in i for i in fb.infos)


def test_cancel_of_the_dialogs_background_task(qgis_app, samples, tmp_path):
    """As the dialog runs it: a task on QGIS's task manager, cancelled from the
    main thread."""
    from qgis.core import (QgsApplication, QgsProcessingAlgRunnerTask, QgsProcessingContext,
                           QgsProject)

    alg = QgsApplication.processingRegistry().createAlgorithmById("driftkrig:krigetoraster")
    context = QgsProcessingContext()
    context.setProject(QgsProject.instance())
    fb = Feedback()
    task = QgsProcessingAlgRunnerTask(alg, {
        "INPUT": samples, "FIELD": "zinc", "EXTENT": "500000,502000,5000000,5001500",
        "CELL_SIZE": 1.0, "VARIOGRAM": MODEL, "DRIFT": 4, "NCLOSE": 30, "RADIUS": 800,
        "OUTPUT": str(tmp_path / "task.tif")}, context, fb)
    ended = []
    task.executed.connect(lambda ok, results: ended.append((ok, time.monotonic())))
    QgsApplication.taskManager().addTask(task)
    started = time.monotonic()
    while not ended and max(fb.progress, default=0) == 0 and time.monotonic() - started < 30:
        qgis_app.processEvents()
        time.sleep(0.005)
    assert not ended, fb.errors
    time.sleep(0.2)
    cancelled = time.monotonic()
    task.cancel()
    while not ended and time.monotonic() - cancelled < 30:
        qgis_app.processEvents()
        time.sleep(0.005)
    assert ended and ended[0][0] is False
    assert ended[0][1] - cancelled < 0.5
    assert max(fb.progress) < 100
    assert list(tmp_path.iterdir()) == []
