#include <pybind11/numpy.h>

#include <algorithm>
#include <string>
#include <vector>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "python/bindings.h"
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

py::dict read_deck(const std::string& path) {
  tool::DeckContents d;
  try {
    py::gil_scoped_release free;
    d = tool::load_deck(path);
  } catch (const tool::ToolFailure& e) {
    py::object errors = py::module_::import("driftkrig._errors");
    PyErr_SetString(errors.attr("DeckError").ptr(), e.what());
    throw py::error_already_set();
  }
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
