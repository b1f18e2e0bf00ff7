#include <pybind11/numpy.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/quoting.h"
#include "python/bindings.h"
#include "python/interruptible.h"
#include "python/placed_grid.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

py::array_t<float> float_array(const std::vector<float>& v) {
  py::array_t<float> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

[[noreturn]] void deck_error(const std::string& message) {
  py::object errors = py::module_::import("driftkrig._errors");
  PyErr_SetString(errors.attr("DeckError").ptr(), message.c_str());
  throw py::error_already_set();
}

py::dict read_deck(const std::string& path) {
  // A folder opens, and its first read fails: the system's word for it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    deck_error(tool::quoted_name(path) + ": " + std::strerror(EISDIR));
  // Read on a thread of its own, so that Ctrl-C is taken at once even where
  // the read waits (a FIFO without its writer).
  const auto read = std::make_shared<tool::DeckContents>();
  try {
    wait_interruptibly([read, path] { *read = tool::load_deck(path); });
  } catch (const tool::ToolFailure& e) {
    deck_error(e.what());
  }
  const tool::DeckContents& d = *read;
  const bool grid = d.IOPT == tool::kGridEstimation;
  PlacedGrid placed;
  static_cast<GridRecord&>(placed) = d.grid;
  placed.origin = d.origin;
  const auto n = static_cast<std::size_t>(d.data.NDATA);
  auto first = [&](const std::vector<float>& v) {
    return float_array(std::vector<float>(v.begin(), v.begin() + static_cast<long>(n)));
  };
  // The name's bytes: the package gives them back as the system's str.
  return py::dict("path"_a = py::bytes(d.path), "mode"_a = d.IOPT, "variogram"_a = d.vg,
                  "nclose"_a = d.sp.NCLOSE, "radius"_a = d.sp.RADIUS, "drift"_a = d.sp.ISTAT,
                  "nmin"_a = d.sp.NMIN,
                  "grid"_a = grid ? py::cast(placed) : py::object(py::none()),
                  "origin"_a = py::make_tuple(d.origin.x, d.origin.y),
                  "x"_a = first(d.data.X), "y"_a = first(d.data.Y),
                  "values"_a = first(d.data.VALUE), "xmax"_a = d.data_extent.XMAX,
                  "ymax"_a = d.data_extent.YMAX);
}

}  // namespace

void bind_deck(py::module_& m) { m.def("read_deck", &read_deck, "path"_a); }

}  // namespace dk::python
