"""The variogram companion's computations through the module: the same lag
tables and the same fitted record as driftkrig-variogram gives for a deck
of the same data."""
import csv
import io
import subprocess

import numpy as np
import pytest

import driftkrig

pytestmark = pytest.mark.skipif(not driftkrig._core.has_variogram,
                                reason="built without driftkrig-variogram's library")


def deck_of(tmp_path, x, y, v, istat):
    p = tmp_path / "deck.dat"
    lines = ["1", "0.1 1.0 30 0 1", "8 50", str(istat)]
    lines += [f"{a!r} {b!r} {c!r}" for a, b, c in zip(v.tolist(), y.tolist(), x.tolist())]
    p.write_text("\n".join(lines) + "\n")
    return p


@pytest.mark.parametrize("istat, options", [
    (1, []),
    (0, ["--isotropic", "--cutoff", "40"]),
    (2, ["--directions", "30,120", "--tolerance", "30", "--width", "4"]),
])
def test_same_tables_and_record_as_the_companion(tmp_path, variogram_program, istat, options):
    rng = np.random.default_rng(istat + 5)
    n = 150
    x = rng.uniform(0, 100, n).astype(np.float32)
    y = rng.uniform(0, 100, n).astype(np.float32)
    v = (np.sin(x / 15) * np.cos(y / 25) + rng.normal(0, 0.2, n)).astype(np.float32)
    deck = deck_of(tmp_path, x, y, v, istat)
    table = tmp_path / "t.csv"
    # fit_variogram is the plain fit: the companion's without its model choice.
    p = subprocess.run([variogram_program, "--record", "--no-compare", "--table", str(table), *options,
                        str(deck)], capture_output=True, text=True, check=True)
    kw = {}
    it = iter(options)
    for o in it:
        name = o[2:]
        if name == "isotropic":
            kw["isotropic"] = True
        elif name == "directions":
            kw["directions"] = [float(d) for d in next(it).split(",")]
        else:
            kw[name] = float(next(it))
    vg = driftkrig.fit_variogram(x, y, v, drift=istat, **kw)
    record = [float(np.float32(t)) for t in p.stdout.split()]
    assert [vg.nugget, vg.sill, vg.range, vg.angle, vg.ratio] == record

    kw.pop("isotropic", None)
    e = driftkrig.experimental_variogram(x, y, v, drift=istat, **kw)
    rows = list(csv.DictReader(io.StringIO(table.read_text())))
    for t in [e["all"]] + e["directions"]:
        mine = [r for r in rows if r["direction"] == t["label"] and r["lag"] != "0"]
        assert [int(r["pairs"]) for r in mine] == t["pairs"].tolist()
        for r, d, g in zip(mine, t["distance"], t["semivariance"]):
            if r["distance"]:
                assert float(r["distance"]) == d and float(r["semivariance"]) == g


def test_bad_arguments():
    x = np.arange(20.0)
    with pytest.raises(ValueError, match="at least 10"):
        driftkrig.fit_variogram(x[:5], x[:5], x[:5])
    with pytest.raises(ValueError, match="tolerance"):
        driftkrig.experimental_variogram(x, x[::-1], x, tolerance=100)
    with pytest.raises(ValueError, match="drift must be 0 to 3"):
        driftkrig.choose_model(x, x[::-1] % 7, x, drift=4)
    with pytest.raises(ValueError, match="nclose must be above"):
        driftkrig.choose_model(x, x[::-1] % 7, x, drift=1, nclose=3)


def test_choose_model_is_the_companions_choice(tmp_path, variogram_program):
    rng = np.random.default_rng(3)
    n = 200
    x = rng.uniform(0, 100, n).astype(np.float32)
    y = rng.uniform(0, 100, n).astype(np.float32)
    v = (x / 20 + np.sin(x / 15) * np.cos(y / 25) + rng.normal(0, 0.2, n)).astype(np.float32)
    # The deck's own model cannot be kept: no datum has more than NMIN neighbours.
    p = tmp_path / "deck.dat"
    lines = ["1", "0.1 1.0 30 0 1", "8 0.001", "0"]
    lines += [f"{a!r} {b!r} {c!r}" for a, b, c in zip(v.tolist(), y.tolist(), x.tolist())]
    p.write_text("\n".join(lines) + "\n")
    out = subprocess.run([variogram_program, str(p)], capture_output=True, text=True,
                         check=True).stdout
    c = driftkrig.choose_model(x, y, v)
    record = out.split("Variogram record (NUGGET SILL RANGE ANGLE RATIO):\n")[1].split("\n")
    assert [float(np.float32(t)) for t in record[0].split()] == \
        [c.variogram.nugget, c.variogram.sill, c.variogram.range, c.variogram.angle,
         c.variogram.ratio]
    nclose, radius = record[2].split()
    assert (int(nclose), np.float32(radius)) == (c.nclose, c.radius)
    assert int(record[4]) == c.drift
    kept = [r for r in c.table if r["kept"]]
    assert len(kept) == 1 and kept[0]["drift"] == c.drift
    assert kept[0]["model"] in c.why
    best = min(r["common_mse"] for r in c.table if r["eligible"])
    assert kept[0]["common_mse"] <= best * 1.02
    assert driftkrig.choose_model(x, y, v, drift=2).drift == 2
