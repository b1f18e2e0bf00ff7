import os
import shutil
import subprocess
from pathlib import Path

import pytest


@pytest.fixture(scope="session")
def program():
    """Runs the built driftkrig on a deck in a directory of its own."""
    binary = os.environ.get("DRIFTKRIG_BIN")
    if not binary:
        pytest.skip("DRIFTKRIG_BIN not set (run through ctest)")

    def run(deck: Path, workdir: Path):
        workdir.mkdir(parents=True, exist_ok=True)
        shutil.copy(deck, workdir / "deck.dat")
        p = subprocess.run([binary, "deck.dat"], cwd=workdir, capture_output=True,
                           stdin=subprocess.DEVNULL)
        grid = workdir / "GRID.OUT"
        return p.returncode, p.stdout, p.stderr, grid.read_bytes() if grid.exists() else None

    return run


@pytest.fixture(scope="session")
def variogram_program():
    """The built driftkrig-variogram, where it is built."""
    binary = os.environ.get("DRIFTKRIG_VARIOGRAM_BIN")
    if not binary:
        pytest.skip("driftkrig-variogram not built")
    return binary
