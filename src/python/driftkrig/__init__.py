"""Universal kriging with polynomial drift: the engine of ``driftkrig``.

The functions take NumPy arrays (or any array-like of numbers) and give
float32 arrays with exactly the numbers the program prints: the same
engine, the same floats.

Functions
---------
krige_grid(x, y, values, variogram, grid, *, drift=0, nclose=16, radius, threads=None,
           progress=None)
    Estimates at the nodes of a grid.
cross_validate(x, y, values, variogram, *, drift=0, nclose=16, radius, threads=None,
               progress=None)
    Each datum estimated from the others, with the jackknife summary.
read_deck(path)
    A deck, read by the program's own reader (with its origin).
experimental_variogram(x, y, values, ...), fit_variogram(x, y, values, ...),
choose_model(x, y, values, ...)
    The computations of driftkrig-variogram (where it is built).
data_bounds(x, y), data_origin(x, y), check_precision(x, y), suggest_search(x, y, values, variogram, ...)
    driftkrig-deck's rules for data in real coordinates (where it is built):
    the bounds, the origin of --origin auto, the float32 precision check
    (a PrecisionWarning) and the suggested search radius.

Classes
-------
Variogram, Grid
    The variogram record and the grid record, in the deck's terms.
GridResult, CrossValidation, Deck
    What the functions return.

Exceptions and warnings
-----------------------
driftkrig.KrigingError (an ArithmeticError)
    Raised where the program ends with a failure report; a subclass per
    kind: InvalidOperationError, DivisionByZeroError, FloatOverflowError,
    MathFunctionError. ``help(driftkrig.KrigingError)`` for its attributes.
driftkrig.DeckError (a ValueError)
    A deck ``read_deck`` cannot read.
driftkrig.CoverageWarning, driftkrig.PrecisionWarning (UserWarning)
    A run that estimates no target or fewer than half of them; coordinates
    that float32 holds too coarsely for the data's spacing.

Inputs
------
Arrays of float32 are taken as they are; other real dtypes (float64,
integers) are rounded to the nearest float32 once. NaN, infinite values,
values beyond the float32 range, arrays of different lengths, a negative
radius or an ``nclose`` beyond the program's limit raise ValueError naming
the argument. The GIL is released during a run, which uses every CPU the
process may use unless ``threads`` limits it; Ctrl-C stops it at once with
KeyboardInterrupt.

Real coordinates
----------------
The engine holds coordinates as float32, as the program does: subtract an
origin first (``data_origin``), give the grid that origin so that its
``transform`` places the results, and let ``choose_model`` choose the drift
order, the variogram and the search (or ``suggest_search`` give the search
for a model of your own)::

    x0, y0 = driftkrig.data_origin(x, y)
    u, w = x - x0, y - y0                  # in double, rounded to float32 once
    driftkrig.check_precision(u, w)
    grid = driftkrig.Grid.from_bounds(*driftkrig.data_bounds(x, y), dx=25, origin=(x0, y0))
    m = driftkrig.choose_model(u, w, v)
    r = driftkrig.krige_grid(u, w, v, m.variogram, grid, drift=m.drift, nclose=m.nclose,
                             radius=m.radius)

Example
-------
>>> import numpy as np, driftkrig
>>> x = np.array([0.0, 10.0, 20.0, 30.0, 12.0, 25.0])
>>> y = np.array([90.0, 100.0, 80.0, 95.0, 85.0, 70.0])
>>> v = np.array([1.0, 2.0, 3.0, 2.5, 1.5, 4.0])
>>> grid = driftkrig.Grid(nrow=2, ncol=3, ytop=100.0, xright=30.0, dy=10.0, dx=10.0)
>>> r = driftkrig.krige_grid(x, y, v, driftkrig.Variogram(0.5, 2.0, 40.0, 30.0, 1.5),
...                          grid, drift=1, nclose=8, radius=100.0)
>>> r.estimate.shape
(2, 3)
"""

import warnings

import numpy as np

from . import _core
from ._core import CrossValidation, Deck, Grid, GridResult, ModelChoice, Variogram
from ._errors import (
    DeckError,
    DivisionByZeroError,
    FloatOverflowError,
    InvalidOperationError,
    KrigingError,
    MathFunctionError,
)

__version__ = _core.version

# What help(driftkrig) shows; the exceptions and warnings are described in
# the docstring above (their inherited methods would fill most of it).
__all__ = [
    "Variogram", "Grid", "krige_grid", "cross_validate", "read_deck",
    "experimental_variogram", "fit_variogram", "choose_model", "ModelChoice", "data_bounds",
    "data_origin", "check_precision", "suggest_search", "GridResult", "CrossValidation", "Deck",
]

_fields = _core.fields

# The classes are documented as the package's own.
for _cls in (Variogram, Grid, GridResult, CrossValidation, Deck, ModelChoice):
    _cls.__module__ = __name__
del _cls


def _methods_of(cls):
    """Gives the functions of the decorated class body to ``cls``, the
    class the extension defines, and stands for ``cls``."""
    def attach(body):
        for name, f in vars(body).items():
            if callable(f):
                f.__qualname__ = f"{cls.__name__}.{name}"
                setattr(cls, name, f)
        return cls
    return attach


class CoverageWarning(UserWarning):
    """A run that estimates no target, or fewer than half of them."""


class PrecisionWarning(UserWarning):
    """Coordinates that float32 holds too coarsely for the data's spacing."""


# Below this share of targets estimated a run warns.
_SMALL_SHARE = 0.5


def _warn_coverage(estimate, what, search):
    total = estimate.size
    if total == 0:
        return
    done = int(np.count_nonzero(~np.isnan(estimate)))
    if done == 0:
        text = f"no {what} of {total} estimated"
    elif done < _SMALL_SHARE * total:
        text = f"only {done} of {total} {what}s estimated ({100.0 * done / total:.1f} %)"
    else:
        return
    warnings.warn(f"{text}: too few data within radius {search} of them (the grid and the "
                  "data in different coordinates, or a radius short for the data's spacing?"
                  " suggest_search gives driftkrig-deck's)", CoverageWarning, stacklevel=3)


@_methods_of(GridResult)
class GridResult:
    def to_xarray(self):
        """The estimate and variance as an ``xarray.Dataset`` on coordinates y and x.

        Returns
        -------
        xarray.Dataset
            Variables ``estimate`` and ``variance`` (float32) with dimensions
            ("y", "x") on the nodes' coordinates in the original ones,
            ``grid.y_placed`` and ``grid.x_placed`` (float64: the grid's
            origin plus the program's floats), and the attribute
            ``transform``, ``grid.transform`` (origin included).

        Raises
        ------
        ImportError
            Where xarray is not installed.
        """
        import xarray as xr

        coords = {"y": self.grid.y_placed, "x": self.grid.x_placed}
        return xr.Dataset(
            {"estimate": (("y", "x"), self.estimate), "variance": (("y", "x"), self.variance)},
            coords=coords,
            attrs={"transform": self.grid.transform},
        )


@_methods_of(CrossValidation)
class CrossValidation:
    def to_xarray(self):
        """The per-datum arrays as an ``xarray.Dataset`` along dimension "datum".

        Returns
        -------
        xarray.Dataset

        Raises
        ------
        ImportError
            Where xarray is not installed.
        """
        import xarray as xr

        return xr.Dataset(
            {name: ("datum", getattr(self, name))
             for name in ("estimate", "error", "jackknife", "variance")},
            attrs=dict(self.summary or {}),
        )


def krige_grid(x, y, values, variogram, grid, *, drift=0, nclose=16, radius, threads=None,
               progress=None):
    """Universal kriging at the nodes of a grid, as the program's grid run.

    Parameters
    ----------
    x, y, values : array_like, shape (n,)
        The data: coordinates and values, one-dimensional, of one length.
        float32 arrays are used as they are, other real dtypes rounded once
        to the nearest float32.
    variogram : Variogram
    grid : Grid
    drift : int, optional
        The drift order ISTAT, 0 to 3 (the drift terms are scaled by the
        grid's right and top edges, as in the program). Other values give
        no drift terms but NMIN = drift**2 + 2, as in the program.
    nclose : int, optional
        The number of closest data an estimate uses: 1 to 30, raised to
        NMIN + 1 = drift**2 + 3 where it is not above NMIN.
    radius : float
        The search radius (anisotropic distance), not negative.
    threads : int or None, optional
        At most this many threads; None: every CPU the process may use.
    progress : callable or None, optional
        Called as ``progress(done, total)`` about every 50 ms while the run
        goes on, on the calling thread: the points delivered so far (in
        point order) and the run's points. An exception it raises stops the
        run within a chunk of points and is raised by this call once the
        run's threads have ended (as Ctrl-C's KeyboardInterrupt is).

    Returns
    -------
    GridResult
        ``estimate`` and ``variance`` of shape ``grid.shape``, float32, NaN
        where there is no estimate; ``warnings``.

    Warns
    -----
    CoverageWarning
        Where no node, or fewer than half the nodes, is estimated.

    Raises
    ------
    ValueError
        A bad argument, named in the message.
    KrigingError
        Where the program would end with a failure report (the message is
        the report); ``e.point`` and ``e.result`` give where, and what came
        before.
    KeyboardInterrupt
        On Ctrl-C; the run's threads have ended when it is raised.
    """
    result = _core.krige_grid(x, y, values, variogram, grid, drift, nclose, radius, threads,
                              False, progress)
    _warn_coverage(result.estimate, "node", radius)
    return result


def cross_validate(x, y, values, variogram, *, drift=0, nclose=16, radius, threads=None,
                   progress=None):
    """Each datum estimated from the others, as the program's cross-validation.

    Parameters
    ----------
    x, y, values : array_like, shape (n,)
        The data (see ``krige_grid``).
    variogram : Variogram
    drift : int, optional
        The drift order ISTAT (see ``krige_grid``); the drift terms are
        scaled by the data's largest x and y, as in the program.
    nclose : int, optional
        See ``krige_grid``.
    radius : float
        The search radius, not negative.
    threads, progress : optional
        See ``krige_grid``.

    Returns
    -------
    CrossValidation
        Per datum ``estimate``, ``error``, ``jackknife``, ``variance``
        (float32, NaN where not estimated); ``summary`` with the six
        statistics; ``warnings``.

    Warns
    -----
    CoverageWarning
        Where no datum, or fewer than half the data, is estimated.

    Raises
    ------
    ValueError
        A bad argument, named in the message.
    KrigingError
        Where the program would end with a failure report, such as the
        summary of fewer than two data (an invalid operation, ``point``
        None, ``result`` with every datum).
    KeyboardInterrupt
        On Ctrl-C.
    """
    result = _core.cross_validate(x, y, values, variogram, drift, nclose, radius, threads,
                                  False, progress)
    _warn_coverage(result.estimate, "datum", radius)
    return result


@_methods_of(Deck)
class Deck:
    def arguments(self):
        """The keyword arguments of the deck's run.

        Returns
        -------
        dict
            For ``krige_grid(**deck.arguments())`` in a grid deck, and
            ``cross_validate(**deck.arguments())`` in a cross-validation deck.
        """
        args = dict(x=self.x, y=self.y, values=self.values, variogram=self.variogram,
                    drift=self.drift, nclose=self.nclose, radius=self.radius)
        if self.mode == 2:
            args["grid"] = self.grid
        return args

    def run(self, threads=None):
        """The deck's run: ``krige_grid`` or ``cross_validate`` by its mode.

        Returns
        -------
        GridResult or CrossValidation

        Raises
        ------
        ValueError
            For a deck of neither mode.
        """
        if self.mode == 2:
            return krige_grid(**self.arguments(), threads=threads)
        if self.mode == 1:
            return cross_validate(**self.arguments(), threads=threads)
        raise ValueError(f"{self.path}: IOPT {self.mode} is neither 1 nor 2: the deck has no run")


def read_deck(path):
    """Read a deck with the program's own reader (read-only).

    Parameters
    ----------
    path : str, bytes or os.PathLike

    Returns
    -------
    Deck

    Raises
    ------
    DeckError
        A missing or unreadable deck, or a value the reader refuses; the
        message is one line such as
        "deck.dat: run-time error F6103: READ(deck.dat): invalid real".
    ValueError
        A path with a NUL byte in it (the system would open the name before it).
    KeyboardInterrupt
        On Ctrl-C, at once, even while the read waits (a FIFO without its
        writer).
    """
    import os

    # As bytes, the way the system names files: a name that is not UTF-8
    # (os.listdir gives it with surrogates) reaches the reader as it is.
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError(f"read_deck: embedded null byte in the path {os.fsdecode(name)!r}")
    return _core.read_deck(name)


def _variogram_analysis(x, y, values, drift, raw, cutoff, width, directions, tolerance,
                        isotropic, with_map, threads):
    if not _core.has_variogram:
        raise ImportError("driftkrig was built without driftkrig-variogram's library "
                          "(Eigen, NLopt and cairo)")
    if directions is not None:
        directions = [float(d) for d in np.atleast_1d(np.asarray(directions, dtype=float))]
    return _core.analyse_variogram(x, y, values, int(drift), bool(raw), cutoff, width,
                                   directions, tolerance, bool(isotropic), bool(with_map),
                                   threads)


def experimental_variogram(x, y, values, *, drift=0, raw=False, cutoff=None, width=None,
                           directions=None, tolerance=None, with_map=False, threads=None):
    """Experimental semivariograms, as driftkrig-variogram computes them.

    Parameters
    ----------
    x, y, values : array_like, shape (n,)
        The data (at least 10).
    drift : int, optional
        The values are detrended as the companion does for the deck's ISTAT
        (0: less their mean; 1..3: residuals of a polynomial trend).
    raw : bool, optional
        The values as they are.
    cutoff, width : float, optional
        The lags: by default a third of the bounding box's diagonal in 15.
    directions : sequence of float, optional
        Degrees counterclockwise from the x axis (default 0, 45, 90, 135).
    tolerance : float, optional
        Half the angular width of a direction (default 22.5).
    with_map : bool, optional
        Also the variogram map.
    threads : int or None, optional

    Returns
    -------
    dict
        ``cutoff``, ``width``, ``lags``, ``tolerance``, ``note`` (the
        detrending), ``zero_pairs``, ``zero_semivariance``, ``all`` and
        ``directions`` (tables with ``label``, ``angle`` and per lag
        ``pairs`` (int64), ``distance``, ``semivariance``, ``hx``, ``hy``
        (float64)) and ``map`` (None unless asked for).

    Raises
    ------
    ValueError
        Bad arguments, too few data, or no pair within the cutoff.
    """
    r = _variogram_analysis(x, y, values, drift, raw, cutoff, width, directions, tolerance,
                            True, with_map, threads)
    for key in ("model", "fit", "record", "png"):
        r.pop(key)
    return r


def choose_model(x, y, values, *, drift=None, nclose=None, isotropic=False, cutoff=None,
                 width=None, directions=None, tolerance=None, threads=None):
    """The drift order, variogram and search that cross-validate best, as
    driftkrig-variogram and driftkrig-deck choose them.

    Parameters
    ----------
    x, y, values : array_like, shape (n,)
        The data (at least 10), as float32 the way a deck holds them.
    drift : int or None, optional
        Fix the drift order (0 to 3); by default 0, 1, 2 (and 3 with at
        least 100 data) are tried.
    nclose : int or None, optional
        Fix NCLOSE for every fitted candidate.
    isotropic : bool, optional
        No anisotropic candidates.
    cutoff, width, directions, tolerance, threads
        As for ``experimental_variogram``.

    Returns
    -------
    ModelChoice
        ``variogram`` (the kept Variogram), ``drift``, ``nclose``, ``radius``
        (float32 as a deck holds it), ``table`` (one dict per candidate:
        ``drift``, ``model``, the record, ``nclose``, ``radius``,
        ``estimated``, ``me``, ``mse``, ``msse``, ``common_mse`` (None where
        not eligible), ``eligible``, ``kept``, ``wss``, ``failure``), ``why``
        (the sentence naming the kept candidate), ``cross_validated`` (the
        data estimated per candidate) and ``step`` (every step-th datum).

    Raises
    ------
    ValueError
        Bad arguments, too few data, or no candidate that can be kept.
    """
    if not _core.has_variogram:
        raise ImportError("driftkrig was built without driftkrig-variogram's library "
                          "(Eigen, NLopt and cairo)")
    if directions is not None:
        directions = [float(d) for d in np.atleast_1d(np.asarray(directions, dtype=float))]
    return _core.choose_model(x, y, values, None if drift is None else int(drift),
                              None if nclose is None else int(nclose), bool(isotropic), cutoff,
                              width, directions, tolerance, threads)


def fit_variogram(x, y, values, *, drift=0, raw=False, cutoff=None, width=None,
                  directions=None, tolerance=None, isotropic=False, threads=None,
                  details=False):
    """The deck's variogram model fitted as driftkrig-variogram fits it.

    Parameters
    ----------
    x, y, values, drift, raw, cutoff, width, directions, tolerance, threads
        As for ``experimental_variogram``.
    isotropic : bool, optional
        Fit RATIO 1 and ANGLE 0 only.
    details : bool, optional
        Also return the fit's particulars.

    Returns
    -------
    Variogram
        The fitted model rounded to float32, as the companion writes it
        into a deck. With ``details``: ``(Variogram, dict)``, the dict with
        ``wss``, ``converged``, ``pure_nugget``, ... and the unrounded
        ``model``.

    Raises
    ------
    ValueError
        As for ``experimental_variogram``.
    """
    r = _variogram_analysis(x, y, values, drift, raw, cutoff, width, directions, tolerance,
                            isotropic, False, threads)
    m = r["model"]
    vg = Variogram(np.float32(m["nugget"]), np.float32(m["sill"]), np.float32(m["range"]),
                   np.float32(m["angle"]), np.float32(m["ratio"]))
    if details:
        info = dict(r["fit"])
        info["model"] = m
        return vg, info
    return vg


def _deck_rules():
    if not _core.has_deck_rules:
        raise ImportError("driftkrig was built without driftkrig-deck's library "
                          "(GDAL and what driftkrig-variogram needs)")
    return _core


def data_bounds(x, y):
    """The data's bounds, for ``Grid.from_bounds``.

    Returns
    -------
    tuple of 4 floats
        (xmin, ymin, xmax, ymax) of the coordinates as given.
    """
    x = np.asarray(x, dtype=float)
    y = np.asarray(y, dtype=float)
    return float(x.min()), float(y.min()), float(x.max()), float(y.max())


def data_origin(x, y):
    """The origin driftkrig-deck --origin auto takes: the data's lower-left
    corner rounded down to whole units.

    Subtract it from the coordinates (in float64) before a run, and give it
    to the grid (``Grid.from_bounds(..., origin=...)``), so that float32
    holds the coordinates to the data's spacing.

    Returns
    -------
    tuple of 2 floats
        (x0, y0).
    """
    return tuple(_core.lower_left_origin(x, y))


def check_precision(x, y):
    """driftkrig-deck's check that float32 holds the coordinates well.

    Parameters
    ----------
    x, y : array_like
        The coordinates as the run will take them (after any origin is
        subtracted), in float64.

    Returns
    -------
    dict
        ``largest`` (the largest absolute coordinate), ``step`` (float32's
        step there), ``smallest_distance`` (between distinct points),
        ``too_coarse`` (``step`` above ``fraction`` of it), ``collapsed``
        (pairs of distinct points that become one in float32) and
        ``first_pair`` (the indices of the first such pair, or None).

    Warns
    -----
    PrecisionWarning
        Where the coordinates are too coarse or points collapse, as
        driftkrig-deck warns.
    """
    r = _deck_rules().precision(x, y)
    if r["too_coarse"]:
        warnings.warn(f"coordinates up to {r['largest']:.9g} are held in float32 to "
                      f"{r['step']:.9g}, more than 1/{1 / r['fraction']:g} of the smallest distance "
                      f"between points ({r['smallest_distance']:.9g}); subtract "
                      "data_origin(x, y) first", PrecisionWarning, stacklevel=2)
    if r["collapsed"]:
        warnings.warn(f"{r['collapsed']} pairs of distinct points become one location in "
                      f"float32 (first: points {r['first_pair'][0]} and {r['first_pair'][1]})",
                      PrecisionWarning, stacklevel=2)
    return r


def suggest_search(x, y, values, variogram, *, drift=0, nclose=None):
    """The search driftkrig-deck and driftkrig-variogram suggest for a
    model: NCLOSE (16 plus 2 per drift term beyond the constant unless
    given) and the shortest RADIUS, in the model's anisotropic distance,
    within which 95 % of the data have NCLOSE neighbours and 99 % have 8
    more than the drift's conditions.

    Parameters
    ----------
    x, y, values : array_like, shape (n,)
        The data as the run takes them.
    variogram : Variogram
        The model whose ANGLE and RATIO shape the search.
    drift : int, optional
        The drift order (0 to 3).
    nclose : int or None, optional
        Fix NCLOSE.

    Returns
    -------
    tuple
        ``(nclose, radius)``, the radius float32 as a deck holds it.
    """
    if not _core.has_variogram:
        raise ImportError("driftkrig was built without driftkrig-variogram's library "
                          "(Eigen, NLopt and cairo)")
    r = _core.suggest_search(x, y, values, variogram, 0 if nclose is None else int(nclose),
                             int(drift))
    return int(r["nclose"]), np.float32(r["radius"])
