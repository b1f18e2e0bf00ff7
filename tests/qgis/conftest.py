"""QGIS headless, with the plugin loaded as QGIS loads it (qgis.utils from the
build's plugin folder), and the example's GeoPackage and template raster."""
import os
import shutil
import sys
import tempfile
from pathlib import Path

import pytest

# QGIS's settings and profiles in a folder of the run's own, never the user's.
_HOME = tempfile.mkdtemp(prefix="driftkrig-qgis-")
for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
    os.environ[var] = _HOME if var == "HOME" else os.path.join(_HOME, var.lower())
    os.makedirs(os.environ[var], mode=0o700, exist_ok=True)
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

try:
    from qgis.core import QgsApplication
except ImportError as e:  # pragma: no cover - told by CMake already
    pytest.skip(f"QGIS's Python bindings are not installed ({e}); scripts/deps.sh installs "
                "qgis, python3-qgis and qgis-providers", allow_module_level=True)

EXAMPLES = Path(os.environ.get("DRIFTKRIG_EXAMPLES",
                               Path(__file__).parents[2] / "examples" / "gis"))
PLUGINS = os.environ.get("DRIFTKRIG_PLUGINS")


@pytest.fixture(scope="session")
def qgis_app():
    if not PLUGINS:
        pytest.skip("DRIFTKRIG_PLUGINS not set (run through ctest)")
    sys.path.insert(0, "/usr/share/qgis/python/plugins")
    app = QgsApplication([], False)
    app.initQgis()
    from processing.core.Processing import Processing

    Processing.initialize()
    import qgis.utils

    # As QGIS does: the plugins' folder on sys.path, the package loaded and
    # its provider started.
    qgis.utils.plugin_paths.insert(0, PLUGINS)
    if PLUGINS not in sys.path:
        sys.path.insert(0, PLUGINS)
    qgis.utils.updateAvailablePlugins()
    assert qgis.utils.loadPlugin("driftkrig_processing")
    assert qgis.utils.startProcessingPlugin("driftkrig_processing")
    yield app
    shutil.rmtree(_HOME, ignore_errors=True)


@pytest.fixture(scope="session")
def processing(qgis_app):
    import processing as p

    return p


class Feedback:
    """A Processing feedback that keeps what the algorithm tells."""

    def __new__(cls):
        from qgis.core import QgsProcessingFeedback

        class Kept(QgsProcessingFeedback):
            def __init__(self):
                super().__init__()
                self.infos, self.warnings, self.errors, self.progress = [], [], [], []
                self.progressChanged.connect(self.progress.append)

            def pushInfo(self, text):  # noqa: N802
                self.infos.append(text)

            def pushWarning(self, text):  # noqa: N802
                self.warnings.append(text)

            def reportError(self, text, fatal=False):  # noqa: N802
                self.errors.append(text)

        return Kept()


@pytest.fixture
def feedback(qgis_app):
    return Feedback()


@pytest.fixture(scope="session")
def examples(tmp_path_factory):
    """Copies of the examples: QGIS writes statistics beside a raster it loads."""
    folder = tmp_path_factory.mktemp("examples")
    for name in ("samples.gpkg", "template.tif"):
        shutil.copy(EXAMPLES / name, folder / name)
    return folder


@pytest.fixture(scope="session")
def samples(examples):
    return str(examples / "samples.gpkg")


@pytest.fixture(scope="session")
def template(examples):
    return str(examples / "template.tif")


def tool(name):
    binary = os.environ.get(name)
    if not binary:
        pytest.skip(f"{name} not set (the command is not built, or not run through ctest)")
    return binary
