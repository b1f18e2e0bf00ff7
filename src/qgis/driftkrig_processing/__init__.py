"""The driftkrig plugin for QGIS: a Processing provider on the driftkrig module.

The folder is not named ``driftkrig``: QGIS puts plugin folders' parent on
sys.path, where a folder of that name would hide the engine's module.
"""


def classFactory(iface):  # noqa: N802 (QGIS's name)
    from .plugin import DriftkrigPlugin

    return DriftkrigPlugin(iface)
