/*
 * Turns Python numbers into the engine's variogram and grid records and back, as the classes
 * Variogram and Grid. The constructors check and narrow the values in make_variogram and
 * make_grid; Grid.from_bounds and unpickling end in the same two functions, so they keep the same
 * rules. The properties are read-only, so a record does not change once Python holds it. A Grid
 * also carries its origin in double: its float32 nodes are computed from the record alone, and the
 * origin is added only for the placed coordinates and the geotransform.
 */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "companion/bounds_grid.h"
#include "companion/grid_frame.h"
#include "python/bindings.h"
#include "python/conversions.h"
#include "python/failures.h"
#include "python/placed_grid.h"
#include "runs/point_estimate.h"
#include "runs/targets.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// The braces evaluate the conversions from left to right, so with several bad arguments the first
// in parameter order is the one reported. Unpickling comes through here too.
VariogramRecord make_variogram(double nugget, double sill, double range, double angle,
                               double ratio) {
  return VariogramRecord{to_float("nugget", nugget), to_float("sill", sill),
                         to_float("range", range), to_float("angle", angle),
                         to_float("ratio", ratio)};
}

// The names are those of the constructor's keywords, so the text reads as a call that makes the
// record.
std::string variogram_repr(const VariogramRecord& v) {
  return "Variogram(nugget=" + float_text(v.NUGGET) + ", sill=" + float_text(v.SILL) +
         ", range=" + float_text(v.RANGE) + ", angle=" + float_text(v.ANGLE) +
         ", ratio=" + float_text(v.RATIO) + ")";
}

// Compares the bytes and not the values: 0.0 and -0.0 differ here, though == calls them equal, and
// a NaN equals a NaN of the same bits, though == never does.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// As Python shows the float.
std::string double_text(double v) { return py::repr(py::float_(v)).cast<std::string>(); }

// The origin stays in double and is not narrowed like the record's fields, because it may be far
// larger than the grid and would lose its last digits in float32.
companion::Origin to_origin(const std::pair<double, double>& xy) {
  for (double v : {xy.first, xy.second})
    if (!std::isfinite(v)) throw py::value_error("origin must be finite, not " + double_text(v));
  return {xy.first, xy.second};
}

// Shared by the constructor, from_bounds and unpickling. The counts come in as 64-bit integers so
// that one too large for the record reaches to_int32 instead of being cut before it. A count below
// 1 is kept as given; the clamping to 0 is left to `shape` and the node arrays.
PlacedGrid make_grid(std::int64_t nrow, std::int64_t ncol, double ytop, double xright, double dy,
                     double dx, const std::pair<double, double>& origin) {
  PlacedGrid g;
  // Assigns only the GridRecord part of the object; the origin is no part of that record and is
  // set separately below.
  static_cast<GridRecord&>(g) =
      GridRecord{to_int32("nrow", nrow),     to_int32("ncol", ncol), to_float("ytop", ytop),
                 to_float("xright", xright), to_float("dy", dy),     to_float("dx", dx)};
  g.origin = to_origin(origin);
  return g;
}

// Turns a count held as a double into the record's 32-bit one: 2147483647 passes, 2147483648
// raises ValueError.
std::int32_t cells(const char* name, double n) {
  // The test has to come before the cast, since casting a double outside the int32 range is
  // undefined. Written as a negated <=, it refuses NaN as well.
  if (!(n <= std::numeric_limits<std::int32_t>::max()))
    throw py::value_error(std::string("the bounds hold more than 2^31 - 1 cells of ") + name);
  return static_cast<std::int32_t>(n);
}

// Works in double from the bounds to the grid's edges and leaves the rounding to float32 to
// make_grid at the end, so each value is rounded once.
PlacedGrid grid_from_bounds(double xmin, double ymin, double xmax, double ymax, double dx,
                            std::optional<double> dy_arg,
                            const std::pair<double, double>& origin_arg) {
  const double dy = dy_arg.value_or(dx);
  const std::initializer_list<std::pair<const char*, double>> given = {
      {"xmin", xmin}, {"ymin", ymin}, {"xmax", xmax}, {"ymax", ymax}, {"dx", dx}, {"dy", dy}};
  // Called for its check alone: the float is dropped and the doubles are used below. The bounds
  // are checked as given, before the origin is taken off, so a bound beyond the float32 range is
  // refused even where its distance from the origin would fit.
  for (const auto& [name, v] : given) to_float(name, v);
  // Stricter than the Grid constructor, which takes a negative dx or dy: here the cells are laid
  // from the lower-left corner, so both sizes must be above zero.
  if (!(dx > 0)) throw py::value_error("dx must be positive");
  if (!(dy > 0)) throw py::value_error("dy must be positive");
  // Equal bounds pass, so a single point or a line can be given; only reversed ones are refused.
  if (!(xmax >= xmin)) throw py::value_error("xmax must not be below xmin");
  if (!(ymax >= ymin)) throw py::value_error("ymax must not be below ymin");
  const companion::BoundsGrid cover = companion::grid_over_bounds(xmin, ymin, xmax, ymax, dx, dy);
  const companion::Origin o = to_origin(origin_arg);
  // The origin is subtracted in double, before the rounding. A ytop of 5000000.3 would become
  // 5000000.5 in float32, whose steps are 0.5 at that size; with an origin y of 5000000 the record
  // holds about 0.3 instead.
  return make_grid(cells("dy", cover.nrow), cells("dx", cover.ncol), cover.ytop - o.y,
                   cover.xright - o.x, dy, dx, origin_arg);
}

// Compares by value, unlike same_bits: an origin of -0.0 equals one of 0.0.
bool same_origin(const PlacedGrid& a, const PlacedGrid& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y;
}

// Node coordinates in the original ones: the origin plus the program's
// float, in double (as driftkrig-export places them).
py::array_t<double> placed(const py::array_t<float>& nodes, double origin) {
  py::array_t<double> a(nodes.size());
  double* p = a.mutable_data();
  for (py::ssize_t k = 0; k < nodes.size(); ++k) p[k] = origin + nodes.data()[k];
  return a;
}

// The coordinates of nodes 1..count, as node(geometry, k) gives them.
template <class Node>
py::array_t<float> node_coordinates(const GridRecord& g, std::int32_t count, Node node) {
  // A RunFailure thrown while the geometry is set up or a node is computed must not leave as a C++
  // exception; it is raised as the Python exception for its kind, with None as its `result`. As
  // raise_failure does not return, the function needs no return after the catch.
  try {
    const GridGeometry geo(g);
    // A count of -3 gives n = 0 and so an empty array, in step with the 0 in `shape`.
    const std::int64_t n = std::max<std::int32_t>(count, 0);
    py::array_t<float> a(n);
    float* p = a.mutable_data();
    // The array is numbered from 0 and the program's nodes from 1. With k in 64 bits the largest
    // count is no special case: the last k is 2147483646, and k + 1 still fits an int32.
    for (std::int64_t k = 0; k < n; ++k) p[k] = node(geo, static_cast<std::int32_t>(k + 1));
    return a;
  } catch (const RunFailure& f) {
    raise_failure(f, py::none());
  }
}

// Computed anew at each access, so a caller who changes the returned array does not change the
// grid.
py::array_t<float> grid_x(const GridRecord& g) {
  return node_coordinates(g, g.NCOL,
                          [](const GridGeometry& geo, std::int32_t c) { return geo.xnode(c); });
}

py::array_t<float> grid_y(const GridRecord& g) {
  return node_coordinates(g, g.NROW,
                          [](const GridGeometry& geo, std::int32_t r) { return geo.ynode(r); });
}

}  // namespace

// Both classes define __eq__ and no __hash__, so pybind11 sets their __hash__ to None: a Variogram
// or a Grid cannot be a dict key or a member of a set.
void bind_records(py::module_& m) {
  py::class_<VariogramRecord>(m, "Variogram",
                              R"(Variogram(nugget, sill, range, angle=0.0, ratio=1.0)

A spherical variogram with a nugget effect and a geometric anisotropy, in
the deck's own terms (the variogram record).

Parameters
----------
nugget : float
    The nugget effect.
sill : float
    The total sill.
range : float
    The range along ``angle``.
angle : float, optional
    Direction of the longer range, degrees counterclockwise from the x axis.
ratio : float, optional
    RATIO of the deck: a lag vector's distance is sqrt(u**2 + ratio * v**2),
    u along ``angle`` and v across it (so the range across is
    range / sqrt(ratio)).

Every parameter is rounded to the nearest float32, as the deck reader rounds
its values; NaN, infinities and values beyond the float32 range raise
ValueError. The attributes give the float32 values back as Python floats.
)")
      .def(py::init(&make_variogram), "nugget"_a, "sill"_a, "range"_a, "angle"_a = 0.0,
           "ratio"_a = 1.0)
      .def_property_readonly("nugget", [](const VariogramRecord& v) { return v.NUGGET; })
      .def_property_readonly("sill", [](const VariogramRecord& v) { return v.SILL; })
      .def_property_readonly("range", [](const VariogramRecord& v) { return v.RANGE; })
      .def_property_readonly("angle", [](const VariogramRecord& v) { return v.ANGLE; })
      .def_property_readonly("ratio", [](const VariogramRecord& v) { return v.RATIO; })
      .def("__repr__", &variogram_repr)
      .def(
          "__eq__",
          [](const VariogramRecord& a, const VariogramRecord& b) {
            // Reached only with two Variograms: for any other operand py::is_operator makes the
            // method return NotImplemented, and Python goes on to answer == with False.
            return same_bits(a.NUGGET, b.NUGGET) && same_bits(a.SILL, b.SILL) &&
                   same_bits(a.RANGE, b.RANGE) && same_bits(a.ANGLE, b.ANGLE) &&
                   same_bits(a.RATIO, b.RATIO);
          },
          py::is_operator())
      .def(py::pickle(
          [](const VariogramRecord& v) {
            return py::make_tuple(v.NUGGET, v.SILL, v.RANGE, v.ANGLE, v.RATIO);
          },
          [](const py::tuple& t) {
            // The floats were widened to double for the tuple, which is exact, so narrowing them
            // here gives the same bits back and the copy equals the original.
            return make_variogram(t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>(),
                                  t[3].cast<double>(), t[4].cast<double>());
          }));

  py::class_<PlacedGrid>(m, "Grid", R"(Grid(nrow, ncol, ytop, xright, dy, dx, origin=(0.0, 0.0))

A regular grid of cells, in the deck's own terms (the grid record): ``ncol``
cells of width ``dx`` to the left of ``xright`` and ``nrow`` cells of height
``dy`` below ``ytop``; the targets are the cells' centres. Row 1 of the
report is row 0 of the arrays, the top row (for a negative ``dy`` the
bottom one), column 1 column 0.

Parameters
----------
nrow, ncol : int
    Rows and columns (32-bit; a count below 1 gives a grid without nodes,
    as the program has it).
ytop, xright : float
    The top and right edges of the grid, relative to ``origin``.
dy, dx : float
    The cell height and width (rounded to float32).
origin : (float, float), optional
    The point (x, y) the grid's coordinates and the data's are relative to,
    as driftkrig-deck --origin writes them; ``read_deck`` takes it from the
    deck's first line. It places the results (``transform``, ``x_placed``,
    ``y_placed``, ``GridResult.to_xarray``) and never enters a run.

Attributes
----------
x : numpy.ndarray of float32, shape (ncol,)
    The nodes' x relative to the origin, exactly as the program computes
    them.
y : numpy.ndarray of float32, shape (nrow,)
    The nodes' y, row 0 first.
x_placed, y_placed : numpy.ndarray of float64
    The same nodes in the original coordinates: origin plus ``x`` or ``y``,
    added in double.
shape : tuple of int
    (nrow, ncol), 0 for a count below 1.
transform : tuple of 6 floats
    The GDAL geotransform that driftkrig-export writes, origin included:
    the top-left corner of the grid's cells and the cell size, north up (for
    a negative ``dy`` or ``dx`` the raster's rows or columns are the arrays'
    reversed).
)")
      .def(py::init(&make_grid), "nrow"_a, "ncol"_a, "ytop"_a, "xright"_a, "dy"_a, "dx"_a,
           "origin"_a = std::pair<double, double>(0.0, 0.0))
      .def_static("from_bounds", &grid_from_bounds, "xmin"_a, "ymin"_a, "xmax"_a, "ymax"_a, "dx"_a,
                  "dy"_a = py::none(), "origin"_a = std::pair<double, double>(0.0, 0.0),
                  R"(Grid.from_bounds(xmin, ymin, xmax, ymax, dx, dy=None, origin=(0.0, 0.0))

The grid that driftkrig-deck --bounds XMIN YMIN XMAX YMAX --cell DX DY
writes, by the same rule (see driftkrig-deck(1)): cells of ``dx`` by ``dy``
(``dy`` None: ``dx``) laid from the lower-left corner (xmin, ymin), as many
as cover the bounds. The bounds are in the original coordinates; with an ``origin`` the record is written relative to
it (``ytop`` - origin y, ``xright`` - origin x, then rounded to float32),
as the deck maker writes it.

Returns
-------
Grid
)")
      .def_property_readonly("nrow", [](const PlacedGrid& g) { return g.NROW; })
      .def_property_readonly("ncol", [](const PlacedGrid& g) { return g.NCOL; })
      .def_property_readonly("ytop", [](const PlacedGrid& g) { return g.YTOP; })
      .def_property_readonly("xright", [](const PlacedGrid& g) { return g.XRIGHT; })
      .def_property_readonly("dy", [](const PlacedGrid& g) { return g.DY; })
      .def_property_readonly("dx", [](const PlacedGrid& g) { return g.DX; })
      .def_property_readonly(
          "origin", [](const PlacedGrid& g) { return py::make_tuple(g.origin.x, g.origin.y); })
      .def_property_readonly("shape",
                             [](const PlacedGrid& g) {
                               // Clamped as in node_coordinates, so that the shape agrees with the
                               // lengths of `y` and `x`: nrow=-2 with ncol=5 gives (0, 5).
                               return py::make_tuple(std::max<std::int32_t>(g.NROW, 0),
                                                     std::max<std::int32_t>(g.NCOL, 0));
                             })
      .def_property_readonly("x", [](const PlacedGrid& g) { return grid_x(g); })
      .def_property_readonly("y", [](const PlacedGrid& g) { return grid_y(g); })
      .def_property_readonly("x_placed",
                             [](const PlacedGrid& g) { return placed(grid_x(g), g.origin.x); })
      .def_property_readonly("y_placed",
                             [](const PlacedGrid& g) { return placed(grid_y(g), g.origin.y); })
      .def_property_readonly("transform",
                             [](const PlacedGrid& g) {
                               // The frame is built from the record and then moved by the origin.
                               // The six numbers do not say whether rows or columns are reversed;
                               // raster_frame in the placement binding returns that as flip_rows
                               // and flip_cols.
                               const auto t =
                                   companion::grid_frame(g).placed_at(g.origin).geotransform();
                               return py::make_tuple(t[0], t[1], t[2], t[3], t[4], t[5]);
                             })
      .def("__repr__",
           [](const PlacedGrid& g) {
             // The origin is shown as soon as one coordinate is not zero: (500000, 0) adds ",
             // origin=(500000.0, 0.0)", while (0, 0), the constructor's default, is left out.
             const bool shifted = g.origin.x != 0 || g.origin.y != 0;
             return "Grid(nrow=" + std::to_string(g.NROW) + ", ncol=" + std::to_string(g.NCOL) +
                    ", ytop=" + float_text(g.YTOP) + ", xright=" + float_text(g.XRIGHT) +
                    ", dy=" + float_text(g.DY) + ", dx=" + float_text(g.DX) +
                    (shifted ? ", origin=(" + double_text(g.origin.x) + ", " +
                                   double_text(g.origin.y) + ")"
                             : "") +
                    ")";
           })
      .def(
          "__eq__",
          [](const PlacedGrid& a, const PlacedGrid& b) {
            // The origin counts as well: two grids with the same record but different origins give
            // the same estimates, yet are not equal, since they lie in different places.
            return a.NROW == b.NROW && a.NCOL == b.NCOL && same_bits(a.YTOP, b.YTOP) &&
                   same_bits(a.XRIGHT, b.XRIGHT) && same_bits(a.DY, b.DY) &&
                   same_bits(a.DX, b.DX) && same_origin(a, b);
          },
          py::is_operator())
      .def(py::pickle(
          [](const PlacedGrid& g) {
            return py::make_tuple(g.NROW, g.NCOL, g.YTOP, g.XRIGHT, g.DY, g.DX,
                                  py::make_tuple(g.origin.x, g.origin.y));
          },
          [](const py::tuple& t) {
            // A state of only six entries has no origin and is read as a grid at (0, 0); the pair
            // is otherwise the seventh entry.
            const auto origin = t.size() > 6 ? t[6].cast<std::pair<double, double>>()
                                             : std::pair<double, double>(0.0, 0.0);
            return make_grid(t[0].cast<std::int64_t>(), t[1].cast<std::int64_t>(),
                             t[2].cast<double>(), t[3].cast<double>(), t[4].cast<double>(),
                             t[5].cast<double>(), origin);
          }));
}

}  // namespace dk::python
