/*
 * Raises a failed engine run as a Python exception: the kind of failure picks a class from
 * driftkrig._errors, and the instance is built with the report, exit status, point and partial
 * result.
 */
#include "python/failures.h"

#include <string>

#include "binding/failure_kind.h"

namespace dk::python {

namespace {

const char* class_name(const RunFailure& f) {
  switch (binding::failure_kind(f)) {
    case binding::FailureKind::InvalidOperation: return "InvalidOperationError";
    case binding::FailureKind::DivisionByZero: return "DivisionByZeroError";
    case binding::FailureKind::FloatOverflow: return "FloatOverflowError";
    case binding::FailureKind::MathFunction: return "MathFunctionError";
    case binding::FailureKind::Other: return "KrigingError";
  }
  return "KrigingError";
}

}  // namespace

void raise_failure(const RunFailure& f, py::object partial) {
  const std::string report = f.report();
  py::object errors = py::module_::import("driftkrig._errors");
  py::object cls = errors.attr(class_name(f));
  // Point 0 is passed on as a number; a negative point becomes None.
  py::object point = f.point >= 0 ? py::object(py::int_(f.point)) : py::object(py::none());
  py::object e =
      cls(binding::failure_message(report), py::arg("point") = point, py::arg("report") = report,
          py::arg("exit_status") = f.exit_status(), py::arg("result") = partial);
  // Sets the instance just built, with its keyword data, as the pending error, which
  // error_already_set then takes over.
  PyErr_SetObject(cls.ptr(), e.ptr());
  throw py::error_already_set();
}

}  // namespace dk::python
