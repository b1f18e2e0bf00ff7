#include "python/interruptible.h"

#include <pybind11/pybind11.h>

namespace dk::python {

namespace py = pybind11;

binding::ArrayRun run_interruptibly(
    const std::function<binding::ArrayRun(const std::function<bool()>&)>& run) {
  binding::ArrayRun out;
  {
    py::gil_scoped_release free;
    out = run([] {
      py::gil_scoped_acquire held;
      return PyErr_CheckSignals() != 0;
    });
  }
  if (out.interrupted) throw py::error_already_set();
  return out;
}

}  // namespace dk::python
