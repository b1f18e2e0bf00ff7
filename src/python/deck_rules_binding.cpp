// driftkrig-deck's float32 precision check for data in real coordinates,
// from its own library, so that a deck and an array run are planned alike
// (the origin and the search have their homes in the companions' and the
// variogram's libraries).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "deckgen/deck_text.h"
#include "deckgen/points.h"
#include "deckgen/precision.h"
#include "python/bindings.h"
#include "python/conversions.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

deckgen::Points to_points(py::handle x, py::handle y) {
  deckgen::Points p;
  p.x = to_doubles("x", x);
  p.y = to_doubles("y", y);
  if (p.x.size() != p.y.size()) throw py::value_error("x and y differ in length");
  if (p.x.empty()) throw py::value_error("no points");
  p.value.assign(p.x.size(), 0.0);
  for (std::size_t i = 0; i < p.x.size(); ++i) p.fid.push_back(static_cast<std::int64_t>(i));
  return p;
}

py::dict precision(py::handle x, py::handle y) {
  const deckgen::Precision r = deckgen::check_precision(to_points(x, y), {});
  return py::dict(
      "largest"_a = r.largest, "step"_a = r.step, "smallest_distance"_a = r.smallest_distance,
      "too_coarse"_a = r.too_coarse, "fraction"_a = deckgen::kPrecisionFraction,
      "collapsed"_a = r.collapsed,
      "first_pair"_a = r.collapsed > 0 ? py::make_tuple(r.fid_a, r.fid_b) : py::object(py::none()));
}

}  // namespace

void bind_deck_rules(py::module_& m) { m.def("precision", &precision, "x"_a, "y"_a); }

}  // namespace dk::python
