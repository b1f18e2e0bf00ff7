"""The module's own behaviour: inputs, failures, results' layout, Ctrl-C."""
import os
import subprocess
import signal
import threading
import time

import numpy as np
import pytest

import driftkrig
from driftkrig import Grid, Variogram

VG = Variogram(0.1, 2.0, 30.0)


def sample(n=200, seed=1):
    rng = np.random.default_rng(seed)
    x = rng.uniform(0, 100, n)
    y = rng.uniform(0, 100, n)
    return x, y, np.sin(x / 20) + y / 50 + rng.normal(0, 0.1, n)


def test_grid_result_layout_and_dtypes():
    x, y, v = sample()
    g = Grid(nrow=4, ncol=5, ytop=100.0, xright=100.0, dy=25.0, dx=20.0)
    r = driftkrig.krige_grid(x, y, v, VG, g, drift=1, nclose=12, radius=40.0)
    assert r.estimate.shape == r.variance.shape == (4, 5) == g.shape
    assert r.estimate.dtype == r.variance.dtype == np.float32
    assert g.x.dtype == np.float32 and list(g.x) == [10, 30, 50, 70, 90]
    assert list(g.y) == [87.5, 62.5, 37.5, 12.5]  # row 0 the top row
    assert g.transform == (0.0, 20.0, 0.0, 100.0, 0.0, -25.0)
    assert r.warnings == []


def test_threads_give_the_same_floats():
    x, y, v = sample(500)
    g = Grid(30, 30, 100.0, 100.0, 100 / 30, 100 / 30)
    a = driftkrig.krige_grid(x, y, v, VG, g, nclose=16, radius=25.0, threads=1)
    b = driftkrig.krige_grid(x, y, v, VG, g, nclose=16, radius=25.0)
    c = driftkrig._core.krige_grid(x, y, v, VG, g, 0, 16, 25.0, 3, True)  # plain engine
    for r in (b.estimate, c["estimate"]):
        assert a.estimate.tobytes() == r.tobytes()


def test_float32_and_float64_inputs_agree_after_rounding():
    x, y, v = sample()
    g = Grid(3, 3, 90.0, 90.0, 30.0, 30.0)
    a = driftkrig.krige_grid(x, y, v, VG, g, radius=50.0)
    b = driftkrig.krige_grid(x.astype(np.float32), y.astype(np.float32),
                             list(v.astype(np.float32)), VG, g, radius=50.0)
    assert a.estimate.tobytes() == b.estimate.tobytes()
    # Non-contiguous and big-endian arrays read element by element.
    c = driftkrig.krige_grid(np.repeat(x, 2)[::2], y.astype(">f8"), v, VG, g, radius=50.0)
    assert a.estimate.tobytes() == c.estimate.tobytes()


def test_cross_validation_terms_and_summary():
    x, y, v = sample(100)
    r = driftkrig.cross_validate(x, y, v, VG, nclose=8, radius=30.0)
    ok = ~np.isnan(r.estimate)
    assert ok.sum() > 50
    v32 = v.astype(np.float32)
    assert np.array_equal(r.error[ok], (v32[ok].astype(np.longdouble) - r.estimate[ok])
                          .astype(np.float32))
    assert set(r.summary) == {"mean_error", "mean_squared_error", "mean_variance",
                              "error_variance", "jackknife_mean", "jackknife_variance"}
    assert all(np.isnan(a[~ok]).all() for a in (r.error, r.jackknife, r.variance))


@pytest.mark.parametrize("kwargs, words", [
    (dict(x=[1, 2]), "x, y and values must have one length"),
    (dict(x=[[1, 2, 3]]), "x must be one-dimensional"),
    (dict(y=[1, np.nan, 3]), "y[1] is NaN"),
    (dict(values=[1, np.inf, 3]), "values[1] is inf"),
    (dict(values=[1, 1e39, 3]), "values[1] = 1e+39 is beyond the float32 range"),
    (dict(x=["a", "b", "c"]), "x must hold real numbers"),
    (dict(x=[1j, 2, 3]), "x must hold real numbers"),
    (dict(x=None), "x is None"),
    (dict(radius=-1.0), "radius = -1.0 is negative"),
    (dict(radius=float("nan")), "radius is NaN"),
    (dict(nclose=0), "nclose = 0 is below 1"),
    (dict(nclose=31), "nclose = 31 is above the limit of 30"),
    (dict(drift=7), "drift = 7 needs more than 49 neighbours"),
    (dict(drift=2**40), "drift = 1099511627776 does not fit in 32 bits"),
    (dict(threads=0), "threads = 0 is below 1"),
])
def test_bad_inputs_name_the_argument(kwargs, words):
    args = dict(x=[1.0, 2.0, 3.0], y=[1.0, 2.0, 3.0], values=[1.0, 2.0, 3.0], variogram=VG,
                nclose=4, radius=10.0)
    args.update(kwargs)
    with pytest.raises(ValueError) as e:
        driftkrig.cross_validate(**args)
    assert words in str(e.value)


def test_nclose_as_the_program_adjusts_it():
    x, y, v = sample(60)
    # 39 is what the program makes of any NCLOSE with drift order 6.
    driftkrig.cross_validate(x, y, v, VG, drift=6, nclose=39, radius=50.0)
    with pytest.raises(ValueError, match="nclose = 40"):
        driftkrig.cross_validate(x, y, v, VG, drift=6, nclose=40, radius=50.0)


@pytest.mark.parametrize("args, words", [
    ((1, 2, 3, 0, float("inf")), "ratio is inf"),
    ((1, 2, 1e40), "range = 1e+40 is beyond the float32 range"),
])
def test_bad_variogram(args, words):
    with pytest.raises(ValueError, match=words.replace("+", r"\+")):
        Variogram(*args)


def test_grid_from_bounds():
    g = Grid.from_bounds(xmin=0, ymin=0, xmax=95, ymax=50, dx=10)
    assert (g.nrow, g.ncol, g.ytop, g.xright, g.dy, g.dx) == (5, 10, 50, 100, 10, 10)
    assert g.transform == (0.0, 10.0, 0.0, 50.0, 0.0, -10.0)
    with pytest.raises(ValueError, match="dx must be positive"):
        Grid.from_bounds(0, 0, 1, 1, dx=0)
    assert Grid.from_bounds(0, 0, 95, 50, 10, dy=5).nrow == 10
    with pytest.raises(TypeError):
        Grid.from_bounds(0, 0, 1, 1, dx=1, dy="1")
    with pytest.raises(ValueError, match="nrow = 4294967296 does not fit"):
        Grid(2**32, 1, 0, 0, 1, 1)
    with pytest.raises(ValueError, match="grid has 2147483647 x 2147483647 nodes"):
        driftkrig.krige_grid([0.0], [0.0], [1.0], VG, Grid(2**31 - 1, 2**31 - 1, 0, 0, 1, 1),
                             radius=1.0)


def test_failure_carries_point_report_and_partial_arrays():
    # Duplicated data without a nugget: an estimate's variance of 0 makes
    # the jackknife term divide by zero.
    x = np.array([0, 0, 10, 20, 30, 10], dtype=np.float32)
    y = np.array([0, 0, 10, 0, 20, 30], dtype=np.float32)
    v = np.array([1, 2, 3, 4, 5, 6], dtype=np.float32)
    with pytest.raises(driftkrig.KrigingError) as e:
        driftkrig.cross_validate(x, y, v, Variogram(0.0, 1.0, 100.0), nclose=3, radius=100.0)
    err = e.value
    assert isinstance(err, ArithmeticError)
    assert isinstance(err, driftkrig.DivisionByZeroError) and isinstance(err, ZeroDivisionError)
    assert err.point == 0
    assert str(err) == "run-time error M6103: MATH\n- floating-point error: divide by 0"
    assert err.report == "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n"
    assert err.exit_status == 131
    assert np.isnan(err.result.estimate).all() and err.result.summary is None


def test_grid_failure_midway_keeps_the_points_before():
    x, y, v = sample(300)
    v[(x > 70) & (y > 70)] = 3.4e38
    g = Grid(40, 40, 100.0, 100.0, 2.5, 2.5)
    with pytest.raises(driftkrig.FloatOverflowError) as e:
        driftkrig.krige_grid(x, y, v, VG, g, nclose=8, radius=15.0)
    k = e.value.point
    assert k > 0
    est = e.value.result.estimate.ravel()
    assert not np.isnan(est[:k]).all() and np.isnan(est[k:]).all()


def test_summary_of_one_datum_fails_after_the_points():
    with pytest.raises(driftkrig.InvalidOperationError) as e:
        driftkrig.cross_validate([0.0], [0.0], [1.0], VG, radius=20.0)
    assert e.value.point is None and e.value.result.estimate.shape == (1,)


def test_singular_warning_texts():
    x = np.array([0, 0, 10, 10], dtype=np.float32)
    y = np.array([0, 0, 0, 10], dtype=np.float32)
    v = np.array([1, 2, 3, 4], dtype=np.float32)
    g = Grid(1, 1, 10.0, 10.0, 10.0, 10.0)
    r = driftkrig.krige_grid(x, y, v, Variogram(0.0, 1.0, 100.0), g, nclose=4, radius=100.0)
    assert r.warnings == ["warning: kriging system singular at grid node row 1, column 1 "
                          "(x = 5, y = 5); node not estimated"]
    assert np.isnan(r.estimate).all()


def test_read_deck_and_its_one_line_run(tmp_path):
    p = tmp_path / "deck.dat"
    p.write_text("2\n0.5 2.0 40.0 30.0 1.5\n8 100.0\n1\n2 3 100.0 30.0 10.0 10.0\n"
                 "1.0 90.0 0.0\n2.0 100.0 10.0\n3.0 80.0 20.0\n2.5 95.0 30.0\n")
    deck = driftkrig.read_deck(p)
    assert deck.mode == 2 and deck.grid == Grid(2, 3, 100, 30, 10, 10)
    assert deck.variogram == Variogram(0.5, 2.0, 40.0, 30.0, 1.5)
    a = driftkrig.krige_grid(**deck.arguments())
    assert a.estimate.tobytes() == deck.run().estimate.tobytes()
    # A name that is not UTF-8, as os.listdir gives it (str) or as bytes.
    raw = os.fsencode(tmp_path) + b"/d\xe9ck.dat"
    with open(raw, "wb") as f:
        f.write(p.read_bytes())
    for name in (os.fsdecode(raw), raw):
        other = driftkrig.read_deck(name)
        assert other.mode == 2 and other.path == os.fsdecode(raw)
        assert other.run().estimate.tobytes() == a.estimate.tobytes()
    # A name with a NUL byte names no file (the system would see "deck.dat").
    for name in (str(p) + "\0.bak", str(p).encode() + b"\0.bak"):
        with pytest.raises(ValueError, match="embedded null byte") as e:
            driftkrig.read_deck(name)
        assert not isinstance(e.value, driftkrig.DeckError)
    p.write_text("1\n0.5 2.0 x\n")
    with pytest.raises(driftkrig.DeckError, match="F6103"):
        driftkrig.read_deck(p)
    with pytest.raises(driftkrig.DeckError):
        driftkrig.read_deck(tmp_path / "absent.dat")


def test_to_xarray():
    xr = pytest.importorskip("xarray")
    x, y, v = sample()
    g = Grid(3, 4, 90.0, 80.0, 30.0, 20.0)
    ds = driftkrig.krige_grid(x, y, v, VG, g, radius=50.0).to_xarray()
    assert isinstance(ds, xr.Dataset) and ds.estimate.dims == ("y", "x")


def interrupt_after(seconds, sent):
    """A thread that sends this process SIGINT after `seconds`, noting when."""
    def interrupt():
        time.sleep(seconds)
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    t = threading.Thread(target=interrupt)
    t.start()
    return t


def test_ctrl_c_stops_the_run_quickly_and_leaves_no_thread():
    x, y, v = sample(2000)
    g = Grid(3000, 3000, 100.0, 100.0, 100 / 3000, 100 / 3000)
    tasks = lambda: len(os.listdir("/proc/self/task"))
    before = tasks()
    sent = []
    t = interrupt_after(0.5, sent)
    with pytest.raises(KeyboardInterrupt):
        driftkrig.krige_grid(x, y, v, VG, g, nclose=16, radius=10.0)
    elapsed = time.monotonic() - sent[0]
    t.join()
    assert elapsed < 0.5, f"KeyboardInterrupt {elapsed:.3f} s after SIGINT"
    assert tasks() == before


def test_fuzz_never_crashes():
    rng = np.random.default_rng(17)
    specials = [np.nan, np.inf, -np.inf, 1e39, 3.4e38, 0.0, -0.0, 1e-45]

    def array(n):
        a = rng.normal(0, 10 ** rng.integers(0, 6), n)
        if rng.random() < 0.2 and n:
            a[rng.integers(n)] = rng.choice(specials)
        kind = rng.integers(4)
        if kind == 1:
            with np.errstate(all="ignore"):
                return a.astype(np.float32)
        if kind == 2:
            return np.round(np.clip(np.nan_to_num(a), -1e15, 1e15)).astype(np.int64)
        if kind == 3:
            return list(a)
        return a

    def number():
        return float(rng.choice([rng.normal(0, 100), rng.choice(specials), 0.0]))

    allowed = (ValueError, TypeError, driftkrig.KrigingError)
    for _ in range(400):
        n = int(rng.integers(0, 40))
        x, y, v = array(n), array(n if rng.random() < 0.9 else n + 1), array(n)
        try:
            vg = Variogram(number(), number(), number(), number(), number())
            g = Grid(int(rng.integers(-2, 12)), int(rng.integers(-2, 12)), number(), number(),
                     number(), number())
        except ValueError:
            continue
        kw = dict(drift=int(rng.integers(-8, 9)), nclose=int(rng.integers(-2, 40)),
                  radius=float(rng.choice([number(), rng.uniform(0, 200)])),
                  threads=[None, 1, 3][int(rng.integers(3))])
        for call in (lambda: driftkrig.krige_grid(x, y, v, vg, g, **kw),
                     lambda: driftkrig.cross_validate(x, y, v, vg, **kw),
                     lambda: (g.x, g.y, g.transform)):
            try:
                call()
            except allowed:
                pass


def test_docstrings_and_their_example():
    import doctest

    assert doctest.testmod(driftkrig).failed == 0
    for f in (driftkrig.krige_grid, driftkrig.cross_validate, driftkrig.read_deck,
              driftkrig.Variogram, driftkrig.Grid):
        assert "Returns" in f.__doc__ or "Parameters" in f.__doc__
    assert repr(Variogram(0.5, 2, 40)) == "Variogram(nugget=0.5, sill=2, range=40, angle=0, ratio=1)"
    with pytest.raises(TypeError, match="threads"):
        driftkrig.cross_validate([1.0], [1.0], [1.0], VG, radius=1.0, threads=1.5)


@pytest.mark.parametrize("steps", [(10.0, 10.0), (-10.0, -10.0), (2.5, -4.0)])
def test_transform_is_the_exports(tmp_path, program, steps):
    """Grid.transform is the geotransform driftkrig-export writes, and the
    export's raster holds the module's arrays (flipped where a step is
    negative, as the export places the cells north up)."""
    gdal = pytest.importorskip("osgeo.gdal")
    export = os.environ.get("DRIFTKRIG_EXPORT_BIN")
    if not export:
        pytest.skip("driftkrig-export not built")
    dy, dx = steps
    deck = tmp_path / "grid.dat"
    deck.write_text(f"2\n0.1 2.0 40 0 1\n8 60\n0\n4 5 50 60 {dy} {dx}\n" +
                    "".join(f"{v} {y} {x}\n" for v, y, x in
                            zip(range(1, 13), [5, 15, 25, 35, 45, 55] * 2,
                                [5, 15, 25, 35, 45, 55, 30, 40, 50, 60, 10, 20])))
    status, _, _, grid_out = program(deck, tmp_path / "run")
    assert status == 0
    (tmp_path / "GRID.OUT").write_bytes(grid_out)
    subprocess.run([export, str(deck), str(tmp_path / "GRID.OUT"), str(tmp_path / "g.tif")],
                   check=True)
    ds = gdal.Open(str(tmp_path / "g.tif"))
    d = driftkrig.read_deck(deck)
    assert ds.GetGeoTransform() == d.grid.transform
    r = d.run()
    # The raster holds the floats GRID.OUT's texts read back as.
    as_read = np.full(r.estimate.shape, -3.4028234663852886e+38, dtype=np.float32)
    for i, j in zip(*np.nonzero(~np.isnan(r.estimate))):
        rec = driftkrig._fields.grid_record(int(i) + 1, int(j) + 1, d.grid.y[i], d.grid.x[j],
                                            r.estimate[i, j], r.variance[i, j])
        as_read[i, j] = np.float32(rec.split()[4].decode())
    band = ds.GetRasterBand(1).ReadAsArray()
    assert np.array_equal(as_read[::-1 if dy < 0 else 1, ::-1 if dx < 0 else 1], band)


def test_progress_counts_the_points_and_its_exception_stops_the_run():
    x, y, v = sample(2000)
    g = Grid(3000, 3000, 100.0, 100.0, 100 / 3000, 100 / 3000)
    tasks = lambda: len(os.listdir("/proc/self/task"))
    before = tasks()
    calls = []

    class Stop(Exception):
        pass

    def progress(done, total):
        calls.append((done, total, time.monotonic()))
        if time.monotonic() - calls[0][2] > 0.3:
            raise Stop()

    with pytest.raises(Stop):
        driftkrig.krige_grid(x, y, v, VG, g, nclose=16, radius=10.0, progress=progress)
    stopped = time.monotonic() - calls[-1][2]
    assert stopped < 0.5, f"the run went on {stopped:.3f} s after progress raised"
    assert tasks() == before
    done = [c[0] for c in calls]
    assert done == sorted(done) and 0 <= done[0] and done[-1] < 9_000_000
    assert {c[1] for c in calls} == {9_000_000}
    # A run that ends is told nothing more, and gives the floats it gives without.
    seen = []
    small = Grid(40, 50, 100.0, 100.0, 2.5, 2.0)
    r = driftkrig.cross_validate(x, y, v, VG, nclose=16, radius=10.0,
                                 progress=lambda d, t: seen.append((d, t)))
    assert all(t == len(x) and 0 <= d <= t for d, t in seen)
    assert np.array_equal(r.estimate, driftkrig.cross_validate(x, y, v, VG, nclose=16,
                                                               radius=10.0).estimate,
                          equal_nan=True)
    a = driftkrig.krige_grid(x, y, v, VG, small, nclose=16, radius=10.0,
                             progress=lambda d, t: None)
    b = driftkrig.krige_grid(x, y, v, VG, small, nclose=16, radius=10.0)
    assert np.array_equal(a.estimate, b.estimate, equal_nan=True)


def test_placement_rules_of_the_companions():
    core = driftkrig._core
    # --origin auto: the lower-left corner rounded down to whole units.
    assert core.lower_left_origin([500015.7, 500100.0], [-3.5, 10.0]) == (500015.0, -4.0)
    # --like: a node at each cell centre; the record relative to the origin.
    r = core.grid_of_raster(80, 60, (500000.0, 25.0, 0.0, 5001500.0, 0.0, -25.0),
                            500015.0, 5000000.0)
    assert r["grid"] == Grid(60, 80, 1500.0, 1985.0, 25.0, 25.0, origin=(500015.0, 5000000.0))
    assert r["node_shift"] == 0 and r["grid"].transform == (500000.0, 25.0, 0.0, 5001500.0, 0.0,
                                                            -25.0)
    with pytest.raises(ValueError, match="rotated"):
        core.grid_of_raster(8, 6, (0.0, 1.0, 0.5, 6.0, 0.0, -1.0), 0.0, 0.0)
    # --bounds --cell: cells from the lower-left corner.
    assert core.grid_over(0, 0, 10, 10, 3, 3, 0, 0)["grid"] == Grid(4, 4, 12.0, 12.0, 3.0, 3.0)
    with pytest.raises(ValueError, match="2147483647"):
        core.grid_over(0, 0, 1e12, 1, 1e-3, 1, 0, 0)
    # driftkrig-export's frame, back in the original coordinates.
    f = core.raster_frame(r["grid"], 500015.0, 5000000.0)
    assert f["geotransform"] == (500000.0, 25.0, 0.0, 5001500.0, 0.0, -25.0)
    assert f["nodata"] == -3.4028234663852886e+38 and not f["flip_rows"]
    assert core.raster_frame(Grid(2, 2, 0.0, 4.0, -2.0, 2.0), 0, 0)["flip_rows"]


def test_cv_summary_is_the_runs_arithmetic():
    x, y, v = sample()
    r = driftkrig.cross_validate(x, y, v, VG, nclose=16, radius=60.0)
    assert not np.isnan(r.estimate).any()
    assert driftkrig._core.cv_summary(r.error, r.variance, r.jackknife) == r.summary
    with pytest.raises(driftkrig.InvalidOperationError):
        driftkrig._core.cv_summary([1.0], [1.0], [1.0])
    with pytest.raises(ValueError, match="one length"):
        driftkrig._core.cv_summary([1.0, 2.0], [1.0], [1.0])


def test_equality_with_another_type_is_false():
    g = Grid(3, 4, 90.0, 80.0, 30.0, 20.0)
    assert (g == None) is False and g != None and (VG == "x") is False  # noqa: E711
    assert g in [None, g] and VG in ["x", VG] and g != VG
    x, y, v = sample(30)
    r1 = driftkrig.krige_grid(x, y, v, VG, g, radius=50.0)
    r2 = driftkrig.krige_grid(x, y, v, VG, g, radius=50.0)
    assert r1 == r2 and r1 != "x" and r1 != None  # noqa: E711
    cv = driftkrig.cross_validate(x, y, v, VG, radius=50.0)
    assert cv == driftkrig.cross_validate(x, y, v, VG, radius=50.0) and cv != r1
    other = driftkrig.krige_grid(x, y, v + 1, VG, g, radius=50.0)
    assert r1 != other


def test_decks_compare_by_their_contents(tmp_path):
    deck = tmp_path / "cv.dat"
    deck.write_text("1\n0 1 10 0 1\n16 50\n0\n1 2 3\n2 3 4\n3 5 6\n")
    a, b = driftkrig.read_deck(deck), driftkrig.read_deck(deck)
    assert a == b and a != None and a != "cv.dat"  # noqa: E711
    deck.write_text("1\n0 1 10 0 1\n16 50\n0\n1 2 3\n2 3 4\n3 5 7\n")
    assert driftkrig.read_deck(deck) != a


def test_a_count_beyond_32_bits_is_refused_before_any_conversion():
    # 2**31 elements that take no memory: refused on their count alone (a
    # conversion first would take 8 GB, and stop at the NaN).
    big = np.broadcast_to(np.float32(np.nan), (2**31,))
    with pytest.raises(ValueError, match=r"x holds 2147483648 elements, more data than a 32-bit count"):
        driftkrig.cross_validate(big, big, big, VG, radius=1.0)


def test_threads_beyond_any_count_and_an_input_that_raises():
    x, y, v = sample(30)
    g = Grid(2, 2, 90.0, 80.0, 30.0, 20.0)
    assert driftkrig.krige_grid(x, y, v, VG, g, radius=50.0, threads=10**30) == \
        driftkrig.krige_grid(x, y, v, VG, g, radius=50.0)
    with pytest.raises(ValueError, match="threads = -1000000000000000000000000000000 is below 1"):
        driftkrig.krige_grid(x, y, v, VG, g, radius=50.0, threads=-10**30)

    class Raises:
        def __array__(self, *args, **kwargs):
            raise RuntimeError("the input's own failure")

    with pytest.raises(ValueError, match="x must be an array-like of numbers") as e:
        driftkrig.krige_grid(Raises(), y, v, VG, g, radius=50.0)
    assert isinstance(e.value.__cause__, RuntimeError)
    assert str(e.value.__cause__) == "the input's own failure"


def test_a_directory_is_named_so(tmp_path):
    with pytest.raises(driftkrig.DeckError) as e:
        driftkrig.read_deck(tmp_path)
    assert str(e.value) == f"{tmp_path}: Is a directory"


def test_ctrl_c_while_a_deck_waits_for_its_writer(tmp_path):
    fifo = tmp_path / "deck.fifo"
    os.mkfifo(fifo)
    sent = []
    t = interrupt_after(0.3, sent)
    try:
        with pytest.raises(KeyboardInterrupt) as e:
            driftkrig.read_deck(fifo)
        elapsed = time.monotonic() - sent[0]
        assert elapsed < 0.5, f"KeyboardInterrupt {elapsed:.3f} s after SIGINT"
        assert e.value.__context__ is None  # no DeckError with it
    finally:
        t.join()
        # The reading left behind meets its writer and ends.
        with open(fifo, "w") as w:
            w.write("3\n")
