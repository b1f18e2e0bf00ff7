"""The parameters the algorithms share, each with a help text that says what
the deck calls it, and the base class that turns a run's end into
Processing's terms."""

from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingException,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFeatureSource,
    QgsProcessingParameterField,
    QgsProcessingParameterNumber,
    QgsProcessingParameterString,
)

from . import engine

DRIFT_CHOICES = ["automatic", "0 (constant mean)", "1 (linear)", "2 (quadratic)", "3 (cubic)"]


def with_help(param, text):
    param.setHelp(text)
    return param


def point_input():
    return with_help(
        QgsProcessingParameterFeatureSource(
            "INPUT", "Sample points", [QgsProcessing.TypeVectorPoint]),
        "The samples: a point layer in a projected CRS (a geographic one is refused). "
        "Each feature with a point and a usable value is one data record VALUE Y X of the "
        "deck; the others are left out and counted in the log. Tick 'Selected features only' "
        "to use the selection.")


def value_field():
    return with_help(
        QgsProcessingParameterField(
            "FIELD", "Value field", parentLayerParameterName="INPUT",
            type=QgsProcessingParameterField.Numeric),
        "The measured value: VALUE in the deck's data records. Null values are left out.")


def variogram_param():
    return with_help(
        QgsProcessingParameterString("VARIOGRAM", "Variogram model (NUGGET SILL RANGE ANGLE RATIO)",
                                     defaultValue="", optional=True),
        "The deck's variogram record: five numbers NUGGET SILL RANGE ANGLE RATIO (spherical "
        "model; ANGLE in degrees counterclockwise from the x axis, RATIO the anisotropy of "
        "the deck). Empty: the model chooser's (driftkrig-variogram's and "
        "driftkrig-deck's default): the drift order, model and search that "
        "cross-validate best.")


def drift_param(automatic=True):
    choices = DRIFT_CHOICES if automatic else DRIFT_CHOICES[1:]
    return with_help(
        QgsProcessingParameterEnum("DRIFT", "Drift order", options=choices, defaultValue=0),
        "ISTAT in the deck: the order of the polynomial drift, 0 to 3"
        + (" (automatic: the order the model chooser keeps)."
           if automatic else "; the values are detrended by it before the variogram."))


def drift_value(alg, parameters, context, automatic=True):
    k = alg.parameterAsEnum(parameters, "DRIFT", context)
    if automatic:
        return None if k == 0 else k - 1
    return k


def nclose_param():
    p = QgsProcessingParameterNumber("NCLOSE", "Data per estimate",
                                     QgsProcessingParameterNumber.Integer, defaultValue=0,
                                     minValue=0, maxValue=30)
    return with_help(p, "NCLOSE in the deck's search record: the number of closest data an "
                        "estimate uses (at most 30; raised above drift^2 + 2 as the program "
                        "does). 0: the suggested search's, 16 plus 2 per drift term beyond the "
                        "constant.")


def radius_param():
    p = QgsProcessingParameterNumber("RADIUS", "Search radius (0: suggested)",
                                     QgsProcessingParameterNumber.Double, defaultValue=0.0,
                                     minValue=0.0)
    return with_help(p, "RADIUS in the deck's search record, in the layer's units and the "
                        "model's anisotropic distance. 0: the search suggested for the model "
                        "(driftkrig-variogram's rule).")


class DriftkrigAlgorithm(QgsProcessingAlgorithm):
    """Runs `process()` and gives Cancel and the engine's failures their form."""

    def group(self):
        return ""

    def groupId(self):  # noqa: N802
        return ""

    def createInstance(self):  # noqa: N802
        return type(self)()

    def shortHelpString(self):  # noqa: N802
        """The summary, then each parameter with what the deck calls it."""
        lines = [f"<p><b>{p.description()}</b> ({p.name()}): {p.help()}</p>"
                 for p in self.parameterDefinitions() if p.help()]
        return f"<p>{self.summary()}</p>" + "".join(lines)

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        try:
            return self.process(parameters, context, feedback)
        except engine.Cancelled:
            feedback.reportError("Cancelled: nothing was written", False)
            raise QgsProcessingException("Cancelled: nothing was written")

    def model_parameters(self):
        return [variogram_param(), drift_param(), nclose_param(), radius_param()]

    def read_model(self, pts, parameters, context, feedback):
        return engine.model_for(
            pts, self.parameterAsString(parameters, "VARIOGRAM", context),
            drift_value(self, parameters, context),
            self.parameterAsInt(parameters, "NCLOSE", context),
            self.parameterAsDouble(parameters, "RADIUS", context), feedback)

    def read_points(self, parameters, context, feedback):
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        field = self.parameterAsString(parameters, "FIELD", context)
        pts = engine.read_points(source, field, feedback)
        feedback.pushInfo(f"{len(pts.fids)} data from {field}")
        left = pts.left_out_text(field)
        if left:
            feedback.pushWarning(left)
        if pts.origin != (0.0, 0.0):
            feedback.pushInfo("Coordinates relative to the origin {:.17g} {:.17g} (the points' "
                              "lower-left corner, as driftkrig-deck --origin auto)"
                              .format(*pts.origin))
        return source, pts
