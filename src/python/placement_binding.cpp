// Where a grid lies in a layer's own coordinates, by the companions' rules:
// the origin of --origin auto, the grid of a template raster or of bounds
// (relative to an origin), and the raster frame driftkrig-export writes.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <vector>

#include "companion/cli.h"
#include "companion/grid_frame.h"
#include "companion/origin_note.h"
#include "companion/target_grid.h"
#include "python/bindings.h"
#include "python/conversions.h"
#include "python/placed_grid.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

py::tuple lower_left_origin(const py::handle& x, const py::handle& y) {
  const companion::Origin o = companion::lower_left_origin(to_doubles("x", x), to_doubles("y", y));
  return py::make_tuple(o.x, o.y);
}

// The record relative to the origin (which the grid carries), and how far
// its nodes lie from the cells' centres meant.
py::dict placed(const companion::TargetGrid& g, const companion::Origin& o) {
  PlacedGrid rec;
  static_cast<GridRecord&>(rec) = companion::grid_record(g, o);
  rec.origin = o;
  return py::dict("grid"_a = rec, "node_shift"_a = companion::largest_node_shift(g, rec, o));
}

py::dict grid_of_raster(std::int64_t ncol, std::int64_t nrow, const std::array<double, 6>& gt,
                        double ox, double oy) {
  try {
    return placed(companion::grid_of_raster(ncol, nrow, gt, "the template"), {ox, oy});
  } catch (const companion::ToolFailure& e) {
    throw py::value_error(e.what());
  }
}

py::dict grid_over(double xmin, double ymin, double xmax, double ymax, double dx, double dy,
                   double ox, double oy) {
  if (!(dx > 0 && dy > 0)) throw py::value_error("the cell size must be positive");
  try {
    return placed(companion::grid_over(xmin, ymin, xmax, ymax, dx, dy), {ox, oy});
  } catch (const companion::ToolFailure& e) {
    throw py::value_error(e.what());
  }
}

py::dict raster_frame(const PlacedGrid& g, double ox, double oy) {
  const companion::GridFrame f = companion::grid_frame(g).placed_at({ox, oy});
  const auto t = f.geotransform();
  return py::dict("geotransform"_a = py::make_tuple(t[0], t[1], t[2], t[3], t[4], t[5]),
                  "flip_rows"_a = f.flip_rows, "flip_cols"_a = f.flip_cols,
                  "nodata"_a = companion::kNoData);
}

}  // namespace

void bind_placement(py::module_& m) {
  m.def("lower_left_origin", &lower_left_origin, "x"_a, "y"_a);
  m.def("grid_of_raster", &grid_of_raster, "ncol"_a, "nrow"_a, "geotransform"_a, "origin_x"_a,
        "origin_y"_a);
  m.def("grid_over", &grid_over, "xmin"_a, "ymin"_a, "xmax"_a, "ymax"_a, "dx"_a, "dy"_a,
        "origin_x"_a, "origin_y"_a);
  m.def("raster_frame", &raster_frame, "grid"_a, "origin_x"_a, "origin_y"_a);
}

}  // namespace dk::python
