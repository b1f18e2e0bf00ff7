/*
 * Turns a RunFailure into a Python exception and throws it. The kind picks the class by name from
 * the package's error module, and the object carries the report, the exit status and the partial
 * result.
 */
#include "python/failures.h"

#include <string>

namespace dk::python {

namespace {

// A value that no case names falls through to the base class.
const char* class_name(const RunFailure& f) {
  switch (f.kind) {
    case RunFailure::Kind::Fp:
      switch (f.fp) {
        case FpFault::Invalid: return "InvalidOperationError";
        case FpFault::DivideByZero: return "DivisionByZeroError";
        case FpFault::Overflow: return "FloatOverflowError";
      }
      break;
    case RunFailure::Kind::Math: return "MathFunctionError";
    case RunFailure::Kind::File: return "KrigingError";
    case RunFailure::Kind::Refusal: return "KrigingError";
  }
  return "KrigingError";
}

// The report without its line ends: lines joined by "\n", none empty.
std::string message(const std::string& report) {
  std::string out, line;
  // Empty lines are dropped here, so "\r\nA\r\n\r\nB" becomes "A\nB".
  auto flush = [&] {
    if (line.empty()) return;
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  for (char c : report) {
    if (c == '\r' || c == '\n') flush();
    else line += c;
  }
  flush();
  return out;
}

}  // namespace

void raise_failure(const RunFailure& f, py::object partial) {
  const std::string report = f.report();
  py::object errors = py::module_::import("driftkrig._errors");
  py::object cls = errors.attr(class_name(f));
  // Point 0 is a real point; only a negative one becomes None.
  py::object point = f.point >= 0 ? py::object(py::int_(f.point)) : py::object(py::none());
  py::object e = cls(message(report), py::arg("point") = point, py::arg("report") = report,
                     py::arg("exit_status") = f.exit_status(), py::arg("result") = partial);
  // The error must be set first, because error_already_set picks up the pending one.
  PyErr_SetObject(cls.ptr(), e.ptr());
  throw py::error_already_set();
}

}  // namespace dk::python
