"""The exceptions of driftkrig."""


class KrigingError(ArithmeticError):
    """A run that the program would end with a run-time failure report.

    The message is the report's text (its lines joined by newlines).

    Attributes
    ----------
    point : int or None
        The target point (0, 1, ... in the run's order: the datum's index,
        or row * ncol + col of the grid) at which the run failed; None for
        a failure outside the points (the angle set-up, the summary).
    report : str
        The failure report exactly as the program writes it to standard
        error (carriage returns and line feeds included).
    exit_status : int
        The program's exit status for this failure.
    result : GridResult, CrossValidation or None
        What the run produced before the failure: the points before
        ``point`` as they would be without it, NaN from ``point`` on.
    """

    def __init__(self, message, *, point=None, report="", exit_status=1, result=None):
        super().__init__(message)
        self.point = point
        self.report = report
        self.exit_status = exit_status
        self.result = result


class InvalidOperationError(KrigingError):
    """An invalid floating-point operation (such as 0/0); exit status 129."""


class DivisionByZeroError(KrigingError, ZeroDivisionError):
    """A division by zero; exit status 131."""


class FloatOverflowError(KrigingError, OverflowError):
    """A value beyond the float32 range where the program stores it; exit status 132."""


class MathFunctionError(KrigingError):
    """A domain or range failure of sqrt, pow, sin or cos; exit status 1."""


class DeckError(ValueError):
    """A deck that cannot be read: the message is the reader's one line."""
