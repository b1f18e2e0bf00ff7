"""Decks and runs in real coordinates: the origin a deck names, the one rule
for a grid over bounds, driftkrig-deck's rules for real coordinates, and the
warnings of a run that estimates little."""
import os
import subprocess
import warnings

import numpy as np
import pytest

import driftkrig
from driftkrig import Grid, Variogram

UTM_DECK = ("2    origin 500000 5000000 (the coordinates below are relative to it)\n"
            "0.1 2.0 40 0 1\n8 60\n0\n4 5 50 60 10 10\n" +
            "".join(f"{v} {y} {x}\n" for v, y, x in
                    zip(range(1, 13), [5, 15, 25, 35, 45, 55] * 2,
                        [5, 15, 25, 35, 45, 55, 30, 40, 50, 60, 10, 20])))


def test_grid_over_bounds_is_the_deck_makers():
    """Cells from the lower-left corner: 0..10 by 3 is four cells up to 12
    each way, as driftkrig-deck --bounds 0 0 10 10 --cell 3 writes it."""
    g = Grid.from_bounds(0, 0, 10, 10, 3)
    assert (g.nrow, g.ncol, g.ytop, g.xright) == (4, 4, 12, 12)
    assert g.transform == (0.0, 3.0, 0.0, 12.0, 0.0, -3.0)
    g = Grid.from_bounds(0, 0, 10, 10, 3, dy=4, origin=(100, 1000))
    assert (g.nrow, g.ytop, g.xright, g.origin) == (3, 12 - 1000, 12 - 100, (100.0, 1000.0))
    assert g.transform == (0.0, 3.0, 0.0, 12.0, 0.0, -4.0)  # placed back where the bounds are


@pytest.mark.parametrize("bounds, cell", [
    ((0, 0, 10, 10), (3, 3)),
    ((500000, 5000000, 500999.5, 5000371), (25, 10)),
    ((-7.25, 3, 2, 3), (0.5, 2)),
])
def test_from_bounds_writes_the_deck_makers_grid_record(tmp_path, bounds, cell):
    deck_maker = os.environ.get("DRIFTKRIG_DECK_BIN")
    if not deck_maker:
        pytest.skip("driftkrig-deck not built")
    csv = tmp_path / "p.csv"
    csv.write_text("x,y,v\n" + "".join(f"{bounds[0] + i},{bounds[1] + i % 3},{i}\n"
                                      for i in range(12)))
    deck = tmp_path / "d.dat"
    subprocess.run([deck_maker, "--value", "v", "--variogram", "0 1 10 0 1", "--radius", "5",
                    "--bounds", *map(str, bounds), "--cell", *map(str, cell), str(csv),
                    str(deck)], check=True, capture_output=True)
    assert driftkrig.read_deck(deck).grid == Grid.from_bounds(*bounds, cell[0], dy=cell[1])


def test_origin_note_places_the_grid(tmp_path):
    deck = tmp_path / "utm.dat"
    deck.write_text(UTM_DECK)
    d = driftkrig.read_deck(deck)
    assert d.origin == (500000.0, 5000000.0) and d.grid.origin == d.origin
    # The record and the runs stay in the deck's coordinates.
    assert (d.grid.ytop, d.grid.xright) == (50, 60)
    assert d.grid.transform == (500010.0, 10.0, 0.0, 5000050.0, 0.0, -10.0)
    assert np.array_equal(d.grid.x_placed, 500000.0 + d.grid.x.astype(np.float64))
    assert np.array_equal(d.grid.y_placed, 5000000.0 + d.grid.y.astype(np.float64))
    assert "origin=(500000.0, 5000000.0)" in repr(d.grid)
    plain = driftkrig.read_deck(_write(tmp_path / "plain.dat", UTM_DECK.split("    ")[0] +
                                       UTM_DECK[UTM_DECK.index("\n"):]))
    assert plain.origin == (0.0, 0.0) and plain.grid.transform[0] == 10.0
    assert plain.grid != d.grid
    r = d.run()
    assert np.array_equal(r.estimate, plain.run().estimate, equal_nan=True)
    xr = pytest.importorskip("xarray")
    ds = r.to_xarray()
    assert isinstance(ds, xr.Dataset)
    assert np.array_equal(ds.x.values, d.grid.x_placed)
    assert np.array_equal(ds.y.values, d.grid.y_placed)


def _write(path, text):
    path.write_text(text)
    return path


def test_origin_transform_is_the_exports(tmp_path, program):
    gdal = pytest.importorskip("osgeo.gdal")
    export = os.environ.get("DRIFTKRIG_EXPORT_BIN")
    if not export:
        pytest.skip("driftkrig-export not built")
    deck = _write(tmp_path / "utm.dat", UTM_DECK)
    status, _, _, grid_out = program(deck, tmp_path / "run")
    assert status == 0
    (tmp_path / "GRID.OUT").write_bytes(grid_out)
    subprocess.run([export, str(deck), str(tmp_path / "GRID.OUT"), str(tmp_path / "g.tif")],
                   check=True, capture_output=True)
    assert gdal.Open(str(tmp_path / "g.tif")).GetGeoTransform() == \
        driftkrig.read_deck(deck).grid.transform


needs_rules = pytest.mark.skipif(not driftkrig._core.has_deck_rules,
                                 reason="built without driftkrig-deck's library")


@needs_rules
def test_deck_makers_rules_for_real_coordinates():
    x = np.array([500010.7, 500200.0, 500400.2, 500120.0])
    y = np.array([5000003.9, 5000100.0, 5000020.0, 5000300.0])
    assert driftkrig.data_origin(x, y) == (500010.0, 5000003.0)
    assert driftkrig.data_bounds(x, y) == (500010.7, 5000003.9, 500400.2, 5000300.0)
    # A datum 0.04 from another: float32 holds northings of 5e6 to 0.5.
    x2, y2 = np.append(x, 500200.0), np.append(y, 5000100.04)
    with pytest.warns(driftkrig.PrecisionWarning, match="held in float32 to 0.5"):
        r = driftkrig.check_precision(x2, y2)
    assert r["too_coarse"] and r["step"] == 0.5
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        x0, y0 = driftkrig.data_origin(x2, y2)
        assert not driftkrig.check_precision(x2 - x0, y2 - y0)["too_coarse"]
    with pytest.warns(driftkrig.PrecisionWarning, match="1 pairs of distinct points"):
        assert driftkrig.check_precision([5e6, 5e6 + 0.1], [0, 0])["collapsed"] == 1


@needs_rules
def test_suggested_search_is_the_deck_makers(tmp_path):
    deck_maker = os.environ.get("DRIFTKRIG_DECK_BIN")
    if not deck_maker:
        pytest.skip("driftkrig-deck not built")
    rng = np.random.default_rng(7)
    x, y = rng.uniform(0, 900, 40), rng.uniform(0, 400, 40)
    csv = _write(tmp_path / "p.csv", "x,y,v\n" + "".join(f"{a!r},{b!r},{i}\n"
                                                         for i, (a, b) in enumerate(zip(x, y))))
    for nclose, drift, vg in ((16, 0, "0 1 100 30 4"), (8, 1, "0 1 100 0 1"), (None, 2, "0 1 90 0 1")):
        deck = tmp_path / f"d{drift}.dat"
        subprocess.run([deck_maker, "--value", "v", "--cv", "--drift", str(drift),
                        *(["--nclose", str(nclose)] if nclose else []),
                        "--variogram", vg, str(csv), str(deck)], check=True,
                       capture_output=True)
        d = driftkrig.read_deck(deck)
        v = np.arange(40, dtype=float)
        assert driftkrig.suggest_search(x, y, v, d.variogram, drift=drift, nclose=nclose) == \
            (d.nclose, d.radius)


VG = Variogram(0.1, 2.0, 40.0)


def test_runs_that_estimate_little_warn():
    x = np.array([0.0, 10.0, 20.0, 30.0, 12.0, 25.0])
    y = np.array([90.0, 100.0, 80.0, 95.0, 85.0, 70.0])
    v = np.array([1.0, 2.0, 3.0, 2.5, 1.5, 4.0])
    far = Grid(2, 3, 100.0 + 1e5, 30.0 + 1e5, 10.0, 10.0)       # a grid in other coordinates
    with pytest.warns(driftkrig.CoverageWarning, match="no node of 6 estimated"):
        driftkrig.krige_grid(x, y, v, VG, far, nclose=3, radius=50.0)
    wide = Grid.from_bounds(0, 0, 1000, 1000, dx=50)
    with pytest.warns(driftkrig.CoverageWarning, match=r"only \d+ of 400 nodes estimated"):
        driftkrig.krige_grid(x, y, v, VG, wide, nclose=3, radius=50.0)
    with pytest.warns(driftkrig.CoverageWarning, match="no datum of 6 estimated"):
        driftkrig.cross_validate(x, y, v, VG, nclose=3, radius=0.5)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        driftkrig.krige_grid(x, y, v, VG, Grid(2, 3, 100.0, 30.0, 10.0, 10.0), nclose=3,
                             radius=100.0)


def test_version_and_lean_help():
    import pydoc
    assert driftkrig.__version__.count(".") == 2
    text = pydoc.render_doc(driftkrig, renderer=pydoc.plaintext)
    assert "_cls" not in text and "BaseException" not in text
    assert len(text.splitlines()) < 900
    assert "KrigingError" in text and "CoverageWarning" in text
