// A failure of a run raised in Python: the class of driftkrig.KrigingError
// for its kind, the failure report as its message, the point it happened
// at and whatever the run had produced before it.
#pragma once

#include <pybind11/pybind11.h>

#include "base/failure.h"

namespace dk::python {

namespace py = pybind11;

// Raises (as py::error_already_set) the exception for `f`; `partial` goes
// to its `result` (None: nothing), and f.point, when there is one, to its
// `point`.
[[noreturn]] void raise_failure(const RunFailure& f, py::object partial);

}  // namespace dk::python
