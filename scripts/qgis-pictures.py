#!/usr/bin/python3
"""The QGIS pictures in docs/: the dialog of driftkrig:krigetoraster filled in
for the examples, and its result on a map with the samples. Run under a
display (Xvfb) with the system's PATH, from the source tree:

    PATH=/usr/bin:/bin xvfb-run -a -s "-screen 0 1400x1000x24" \\
        /usr/bin/python3 scripts/qgis-pictures.py build docs
"""
import os
import shutil
import sys
import tempfile

build, out = sys.argv[1], sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
examples = os.path.join(here, "..", "examples", "gis")
sys.path[:0] = ["/usr/share/qgis/python/plugins", os.path.join(build, "qgis"),
                os.path.join(build, "python")]
# QGIS's settings in a folder of the run's own, never the user's profile.
home = tempfile.mkdtemp(prefix="driftkrig-pictures-")
for var in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
    os.environ[var] = home

from qgis.core import (  # noqa: E402
    QgsApplication,
    QgsColorRampShader,
    QgsMapRendererParallelJob,
    QgsMapSettings,
    QgsMarkerSymbol,
    QgsProject,
    QgsRasterLayer,
    QgsRasterShader,
    QgsSingleBandPseudoColorRenderer,
    QgsStyle,
    QgsVectorLayer,
)
from qgis.PyQt.QtCore import QSize, QTimer  # noqa: E402
from qgis.PyQt.QtGui import QColor  # noqa: E402

app = QgsApplication([], True)
app.initQgis()
import unittest.mock  # noqa: E402

import qgis.utils  # noqa: E402

sys.modules.setdefault("mock", unittest.mock)  # what qgis.testing.mocked imports
from qgis.testing.mocked import get_iface  # noqa: E402

# The dialog's widgets ask the application's interface for its window and
# map canvas: QGIS's own test stand-in gives them.
from qgis.gui import QgsBrowserGuiModel, QgsMapCanvas  # noqa: E402

qgis.utils.iface = get_iface()
browser = QgsBrowserGuiModel()
qgis.utils.iface.browserModel.return_value = browser
qgis.utils.iface.activeLayer.return_value = None
qgis.utils.iface.mainWindow.return_value = None
canvas = QgsMapCanvas()
qgis.utils.iface.mapCanvas.return_value = canvas
from processing.core.Processing import Processing  # noqa: E402

Processing.initialize()
import processing  # noqa: E402

qgis.utils.plugin_paths.insert(0, os.path.join(build, "qgis"))
qgis.utils.updateAvailablePlugins()
qgis.utils.loadPlugin("driftkrig_processing")
qgis.utils.startProcessingPlugin("driftkrig_processing")

# Copies: QGIS writes statistics beside a raster it loads.
work = tempfile.mkdtemp(prefix="driftkrig-pictures-")
for name in ("samples.gpkg", "template.tif"):
    shutil.copy(os.path.join(examples, name), work)
samples = QgsVectorLayer(os.path.join(work, "samples.gpkg"), "samples", "ogr")
template = QgsRasterLayer(os.path.join(work, "template.tif"), "template")
QgsProject.instance().addMapLayers([samples, template])

# The result on a map: the estimate in a colour ramp, the samples on top.
tif = os.path.join(work, "zinc.tif")
processing.run("driftkrig:krigetoraster", {"INPUT": samples, "FIELD": "zinc",
                                           "TEMPLATE": template, "OUTPUT": tif})
kriged = QgsRasterLayer(tif, "zinc (kriged)")
stats = kriged.dataProvider().bandStatistics(1)
ramp = QgsStyle.defaultStyle().colorRamp("Viridis")
fn = QgsColorRampShader(stats.minimumValue, stats.maximumValue, ramp)
fn.classifyColorRamp(9)
shader = QgsRasterShader()
shader.setRasterShaderFunction(fn)
kriged.setRenderer(QgsSingleBandPseudoColorRenderer(kriged.dataProvider(), 1, shader))
samples.setRenderer(samples.renderer().clone())
samples.renderer().setSymbol(QgsMarkerSymbol.createSimple(
    {"name": "circle", "color": "white", "outline_color": "black", "size": "1.6"}))
settings = QgsMapSettings()
settings.setLayers([samples, kriged])
settings.setDestinationCrs(samples.crs())
settings.setExtent(kriged.extent().buffered(60))
settings.setOutputSize(QSize(880, 680))
settings.setBackgroundColor(QColor("white"))
job = QgsMapRendererParallelJob(settings)
job.start()
job.waitForFinished()
job.renderedImage().save(os.path.join(out, "qgis-map.png"))

# The dialog, filled in as a user would, grabbed once it is drawn.
dialog = processing.createAlgorithmDialog("driftkrig:krigetoraster", {
    "INPUT": samples.id(), "FIELD": "zinc", "TEMPLATE": template.id(), "NCLOSE": 16,
    "RADIUS": 0, "OUTPUT": "zinc.tif"})
dialog.resize(1200, 900)
dialog.show()


def grab():
    dialog.grab().save(os.path.join(out, "qgis-dialog.png"))
    app.quit()


QTimer.singleShot(1500, grab)
app.exec_()
