"""The Processing provider ``driftkrig``."""

from qgis.core import QgsProcessingProvider


class DriftkrigProvider(QgsProcessingProvider):
    def id(self):
        return "driftkrig"

    def name(self):
        return "driftkrig"

    def longName(self):  # noqa: N802
        return "driftkrig (universal kriging with polynomial drift)"

    def versionInfo(self):  # noqa: N802
        from . import engine

        return engine.version()

    def loadAlgorithms(self):  # noqa: N802
        from .crossvalidation import CrossValidation
        from .krigetoraster import KrigeToRaster
        from .variogram import VariogramAnalysis

        for alg in (KrigeToRaster(), CrossValidation(), VariogramAnalysis()):
            self.addAlgorithm(alg)
