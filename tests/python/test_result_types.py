"""The result classes the extension makes: constructed, compared, copied and
pickled as the package documents them."""

import copy
import dataclasses
import pickle

import numpy as np
import pytest

import driftkrig
from driftkrig import Grid, Variogram

VG = Variogram(0.1, 1.0, 40.0)


def sample(n, seed=3):
    rng = np.random.default_rng(seed)
    return rng.uniform(0, 100, n), rng.uniform(0, 100, n), rng.normal(size=n)


@pytest.fixture(scope="module")
def results(tmp_path_factory):
    x, y, v = sample(40)
    deck = tmp_path_factory.mktemp("deck") / "cv.dat"
    deck.write_text("1\n0 1 10 0 1\n16 50\n0\n1 2 3\n2 3 4\n3 5 6\n")
    found = {
        "grid": driftkrig.krige_grid(x, y, v, VG, Grid(2, 3, 90.0, 80.0, 30.0, 20.0),
                                     radius=50.0),
        "cv": driftkrig.cross_validate(x, y, v, VG, radius=50.0),
        "deck": driftkrig.read_deck(deck),
    }
    if driftkrig._core.has_variogram:
        found["choice"] = driftkrig.choose_model(x, y, v, drift=0)
    return found


@pytest.mark.parametrize("kind", ["grid", "cv", "deck", "choice"])
def test_copies_and_pickles_are_equal_and_of_the_package_class(results, kind):
    if kind not in results:
        pytest.skip("built without driftkrig-variogram's library")
    r = results[kind]
    assert type(r).__module__ == "driftkrig" and getattr(driftkrig, type(r).__name__) is type(r)
    for other in (copy.copy(r), copy.deepcopy(r)):
        assert type(other) is type(r) and other == r and not (other != r)
    unpickled = pickle.loads(pickle.dumps(r))
    assert type(unpickled) is type(r) and repr(unpickled) == repr(r)
    if kind == "choice":
        # The table's floats compare as Python's do: a NaN (a WSS) is not
        # equal to its unpickled copy.
        assert all(getattr(unpickled, k) == getattr(r, k)
                   for k in type(r).__match_args__ if k != "table")
    else:
        assert unpickled == r
    assert r != None and r != repr(r)  # noqa: E711
    with pytest.raises(TypeError):
        hash(r)  # a list among the fields, or not hashable at all
    with pytest.raises(TypeError):
        iter(r)
    with pytest.raises(KeyError):
        r["no such field"]


def test_fields_by_name_and_mutability(results):
    r = results["grid"]
    assert r["estimate"] is r.estimate and r["grid"] is r.grid
    other = copy.copy(r)
    other.warnings = ["changed"]
    other.note = "an attribute of the caller's"
    assert other != r and other.note == "an attribute of the caller's"
    assert pickle.loads(pickle.dumps(other)).note == other.note


def test_model_choice_is_frozen(results):
    if "choice" not in results:
        pytest.skip("built without driftkrig-variogram's library")
    m = results["choice"]
    for act in (lambda: setattr(m, "drift", 3), lambda: delattr(m, "drift"),
                lambda: setattr(m, "other", 1)):
        with pytest.raises(dataclasses.FrozenInstanceError):
            act()
    assert m.drift == 0 and isinstance(m.radius, np.float32)
    assert m == driftkrig.ModelChoice(*[getattr(m, k) for k in driftkrig.ModelChoice.__match_args__])


def test_made_by_keyword_with_their_defaults():
    g = Grid(1, 2, 10.0, 20.0, 10.0, 10.0)
    a = driftkrig.GridResult(grid=g, estimate=np.zeros((1, 2), np.float32),
                             variance=np.ones((1, 2), np.float32))
    b = driftkrig.GridResult(g, np.zeros((1, 2), np.float32), np.ones((1, 2), np.float32))
    assert a == b and a.warnings == [] and a.warnings is not b.warnings
    assert driftkrig.GridResult(g, 1, 2, warnings=None).warnings is None
    assert repr(driftkrig.GridResult(g, 1, 2)) == (
        "GridResult(grid=Grid(nrow=1, ncol=2, ytop=10, xright=20, dy=10, dx=10), estimate=1, "
        "variance=2, warnings=[])")
    cv = driftkrig.CrossValidation(1, 2, 3, 4)
    assert cv.summary is None and cv.warnings == []
    with pytest.raises(TypeError):
        driftkrig.GridResult(g, 1)


def test_arrays_compare_by_dtype_shape_and_bytes():
    g = Grid(1, 2, 10.0, 20.0, 10.0, 10.0)
    nan = np.array([[np.nan, 1.0]], np.float32)

    def result(estimate):
        return driftkrig.GridResult(g, estimate, nan)

    assert result(nan) == result(nan.copy())  # NaN in the same place is the same result
    assert result(nan) != result(nan.astype(np.float64))
    assert result(nan) != result(nan.reshape(2, 1))
    assert result(nan) != result([[np.nan, 1.0]])
    assert result(nan) != driftkrig.CrossValidation(nan, nan, nan, nan)
