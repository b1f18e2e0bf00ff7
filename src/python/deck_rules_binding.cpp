// driftkrig-deck's rules for data in real coordinates, from its own
// library: the origin --origin auto takes, the float32 precision check and
// the suggested search radius. The module calls them rather than keeping
// copies, so that a deck and an array run are planned alike.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "companion/origin_note.h"
#include "deckgen/deck_text.h"
#include "deckgen/points.h"
#include "deckgen/precision.h"
#include "python/bindings.h"
#include "python/conversions.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// Coordinates in double, as the deck maker reads them; finite, one length.
std::vector<double> to_doubles(const char* name, py::handle obj) {
  const auto a = py::array_t<double, py::array::forcecast>::ensure(obj);
  if (!a || a.ndim() != 1)
    throw py::value_error(std::string(name) + " must be a one-dimensional array of numbers");
  std::vector<double> v(a.data(), a.data() + a.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]))
      throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] is not finite");
  return v;
}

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

py::tuple data_origin(py::handle x, py::handle y) {
  const deckgen::Points p = to_points(x, y);
  const tool::Origin o = tool::lower_left_origin(p.x, p.y);
  return py::make_tuple(o.x, o.y);
}

py::dict precision(py::handle x, py::handle y) {
  const deckgen::Precision r = deckgen::check_precision(to_points(x, y), {});
  return py::dict("largest"_a = r.largest, "step"_a = r.step,
                  "smallest_distance"_a = r.smallest_distance, "too_coarse"_a = r.too_coarse,
                  "fraction"_a = deckgen::kPrecisionFraction, "collapsed"_a = r.collapsed,
                  "first_pair"_a = r.collapsed > 0 ? py::make_tuple(r.fid_a, r.fid_b)
                                                   : py::object(py::none()));
}

}  // namespace

void bind_deck_rules(py::module_& m) {
  m.def("data_origin", &data_origin, "x"_a, "y"_a);
  m.def("precision", &precision, "x"_a, "y"_a);
}

}  // namespace dk::python
