"""Every golden deck and engine-identity deck run by the program and by the
module: the module's floats in the program's number fields give the
report's lines, GRID.OUT's records, the warnings and the failure report
byte for byte."""
import os
import re
import subprocess
from pathlib import Path

import numpy as np
import pytest

import driftkrig
from driftkrig import _fields

GOLDEN = Path(os.environ.get("DRIFTKRIG_GOLDEN", Path(__file__).parents[1] / "golden"))


def golden_decks():
    for d in sorted(GOLDEN.iterdir()):
        if (d / "in" / "deck.dat").exists():
            yield pytest.param(d / "in" / "deck.dat", id=d.name)


def identity_decks(tmp_root):
    writer = os.environ.get("DRIFTKRIG_WRITE_DECKS")
    if not writer:
        pytest.skip("DRIFTKRIG_WRITE_DECKS not set (run through ctest)")
    subprocess.run([writer, str(tmp_root)], check=True)
    return sorted(tmp_root.glob("*.dat"))


def estimated(a):
    return np.flatnonzero(~np.isnan(a.ravel()))


def expected_lines(deck, result):
    """The report lines, GRID.OUT records and warnings of the module's result."""
    if deck.mode == 2:
        g = deck.grid
        ncol = g.shape[1]
        ys, xs = g.y, g.x
        lines, records = [], []
        for k in estimated(result.estimate):
            r, c = divmod(int(k), ncol)
            args = (r + 1, c + 1, ys[r], xs[c], result.estimate.ravel()[k],
                    result.variance.ravel()[k])
            lines.append(_fields.grid_line(*args))
            records.append(_fields.grid_record(*args))
        return b"".join(lines), b"".join(records)
    lines = [_fields.cv_line(int(i) + 1, deck.y[i], deck.x[i], deck.values[i],
                             result.estimate[i], result.error[i], result.jackknife[i],
                             result.variance[i])
             for i in estimated(result.estimate)]
    return b"".join(lines), None


POINT_LINE = re.compile(rb"\r\n +\d+ +(\d+ +)?-?\.\d")
STOP_TAIL = re.compile(rb"[\r\n]*(Stop - Program terminated\.)?[\r\n]*")


def compare(deck_path, outcome, threads=None):
    status, out, err, grid_file = outcome
    try:
        deck = driftkrig.read_deck(deck_path)
    except driftkrig.DeckError:
        assert status != 0
        return "unreadable"
    if deck.mode not in (1, 2):
        return "no run"
    if b"run-time error F" in err:
        return "file failure"  # GRID.OUT exists and the like: not the engine's
    failure = None
    try:
        result = deck.run(threads=threads)
    except driftkrig.KrigingError as e:
        failure, result = e, e.result
    except ValueError as e:
        if deck.radius < 0 and "radius" in str(e):
            # The module refuses a negative radius, with which the program
            # finds no neighbour and estimates nothing.
            marker = b"EST.VARIANCE" if deck.mode == 2 else b"JNIFE  VAR"
            assert marker in out
            assert not POINT_LINE.search(out[out.index(marker):])
            return "radius refused"
        # The module refuses what the program refuses before the run.
        assert status == 1 and b"deck refused" in err, str(e)
        return "refused"
    warnings = "".join(w + "\r\n" for w in (result.warnings if result else [])).encode()
    if failure is None:
        assert status == 0
        assert err == warnings
    else:
        assert err == warnings + failure.report.encode()
        assert status == failure.exit_status
    if result is None:
        return "failed before the points"
    lines, records = expected_lines(deck, result)
    marker = b"EST.VARIANCE" if deck.mode == 2 else b"JNIFE  VAR"
    tail = out[out.index(marker) + len(marker):]
    assert lines in tail
    before, after = tail.split(lines, 1) if lines else (tail, b"")
    assert set(before) <= set(b"\r\n") if lines else True
    if deck.mode == 1 and result.summary is not None:
        s = result.summary
        summary = _fields.cv_summary(s["mean_error"], s["mean_squared_error"],
                                     s["mean_variance"], s["error_variance"],
                                     s["jackknife_mean"], s["jackknife_variance"])
        assert after.startswith(summary)
        after = after[len(summary):]
    assert STOP_TAIL.fullmatch(after if lines else before), after
    if deck.mode == 2:
        assert grid_file == records
    return "compared"


@pytest.mark.parametrize("deck_path", golden_decks())
def test_golden_deck(deck_path, program, tmp_path):
    compare(deck_path, program(deck_path, tmp_path / "run"))


def test_identity_decks(program, tmp_path):
    decks = identity_decks(tmp_path)
    assert len(decks) >= 10
    seen = []
    for d in decks:
        outcome = program(d, tmp_path / ("run-" + d.stem))
        name = d.with_suffix(".status").read_text().splitlines()[1]
        for threads in (None, 1):
            seen.append(compare(d, outcome, threads=threads))
        assert seen[-1] == "compared", name
    assert set(seen) == {"compared"}
