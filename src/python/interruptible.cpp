#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <optional>

namespace dk::python {

namespace py = pybind11;

binding::ArrayRun run_interruptibly(
    const std::function<binding::ArrayRun(const binding::Poll&)>& run,
    const std::function<void(std::int64_t, std::int64_t)>& progress) {
  binding::ArrayRun out;
  std::optional<py::error_already_set> raised;  // progress's, kept for after the join
  {
    py::gil_scoped_release free;
    out = run([&](std::int64_t done, std::int64_t total) {
      py::gil_scoped_acquire held;
      if (PyErr_CheckSignals() != 0) return true;
      if (!progress) return false;
      try {
        progress(done, total);
      } catch (py::error_already_set& e) {
        raised.emplace(std::move(e));
        return true;
      }
      return false;
    });
  }
  if (out.interrupted) {
    if (raised) {
      py::error_already_set e = std::move(*raised);
      raised.reset();
      throw e;
    }
    throw py::error_already_set();
  }
  return out;
}

}  // namespace dk::python
