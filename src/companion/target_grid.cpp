/*
 * Turns a raster's geotransform or a bounding box into one grid in double precision, then into the
 * float record, and measures what that rounding costs. A TargetGrid from either maker goes to
 * grid_record with an origin. The record then goes to largest_node_shift with the same grid and
 * the same origin, since a different origin would itself count as shift. Input that the record
 * cannot hold ends in a ToolFailure.
 */
#include "companion/target_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/failure.h"
#include "companion/bounds_grid.h"
#include "companion/cli.h"
#include "runs/grid_run.h"

namespace dk::companion {

TargetGrid grid_of_raster(std::int64_t ncol, std::int64_t nrow, const std::array<double, 6>& gt,
                          const std::string& name) {
  if (gt[2] != 0 || gt[4] != 0)
    throw ToolFailure(name + ": the raster is rotated (not north-up); driftkrig's grid is not");
  if (gt[1] == 0 || gt[5] == 0) throw ToolFailure(name + ": the raster's cells have no area");
  TargetGrid g;
  g.ncol = ncol;
  g.nrow = nrow;
  g.dx = gt[1];
  // A north-up raster has a negative gt[5], so DY comes out positive: gt {100, 10, 0, 500, 0, -10}
  // with 4 columns gives DY 10, YTOP 500 and XRIGHT 140.
  g.dy = -gt[5];
  g.ytop = gt[3];
  g.xright = gt[0] + static_cast<double>(g.ncol) * gt[1];
  return g;
}

TargetGrid grid_over(double xmin, double ymin, double xmax, double ymax, double dx, double dy) {
  const BoundsGrid cover = grid_over_bounds(xmin, ymin, xmax, ymax, dx, dy);
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  // Tested while the counts are still double, since casting an out-of-range value to an integer is
  // undefined; the negated form refuses NaN too.
  if (!(cover.ncol <= kMax && cover.nrow <= kMax))
    throw ToolFailure("--bounds over --cell gives " + fixed_text(cover.nrow, 0) + " rows and " +
                      fixed_text(cover.ncol, 0) + " columns; driftkrig counts at most " +
                      std::to_string(std::numeric_limits<std::int32_t>::max()) + " each way");
  TargetGrid g;
  g.ncol = static_cast<std::int64_t>(cover.ncol);
  g.nrow = static_cast<std::int64_t>(cover.nrow);
  g.dx = dx;
  g.dy = dy;
  g.xright = cover.xright;
  g.ytop = cover.ytop;
  g.note = "cells covering the bounds from their lower-left corner";
  return g;
}

GridRecord grid_record(const TargetGrid& g, const Origin& o) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (g.nrow > kMax || g.ncol > kMax)
    throw ToolFailure("the grid has " + std::to_string(g.nrow) + " rows and " +
                      std::to_string(g.ncol) + " columns; driftkrig counts at most " +
                      std::to_string(kMax) + " each way");
  auto as_float = [](double v, const char* what) {
    if (!(std::fabs(v) <= FLT_MAX))
      throw ToolFailure(std::string("the grid's ") + what + " lies beyond the float range");
    return static_cast<float>(v);
  };
  GridRecord r;
  r.NROW = static_cast<std::int32_t>(g.nrow);
  r.NCOL = static_cast<std::int32_t>(g.ncol);
  // The origin comes off in double, before rounding: 5000000.25 as a float loses its .25, but less
  // an origin of 5000000 it is exact.
  r.YTOP = as_float(g.ytop - o.y, "top edge YTOP");
  r.XRIGHT = as_float(g.xright - o.x, "right edge XRIGHT");
  r.DY = as_float(g.dy, "cell height DY");
  r.DX = as_float(g.dx, "cell width DX");
  // A nonzero double can still round to zero as a float, so this looks at the rounded sizes.
  if (r.DX == 0 || r.DY == 0) throw ToolFailure("the grid's cells are too small for a float");
  // The far edges and the nodes must stay finite too.
  if (!(std::fabs(static_cast<double>(r.XRIGHT) - g.ncol * static_cast<double>(r.DX)) < FLT_MAX &&
        std::fabs(static_cast<double>(r.YTOP) - g.nrow * static_cast<double>(r.DY)) < FLT_MAX))
    throw ToolFailure("the grid's far edges lie beyond the float range");
  return r;
}

double largest_node_shift(const TargetGrid& g, const GridRecord& rec, const Origin& o) {
  double worst = 0;
  try {
    const GridGeometry geo(rec);
    // Nodes along the first row and the first column cover every x and y.
    // Wide counters: a count may be the largest int32 itself.
    for (std::int64_t c = 1; c <= rec.NCOL; ++c) {
      // Counted back from the right edge: with XRIGHT 140, DX 10 and 4 columns, column 1 is
      // centred at 140 - 3.5 * 10 = 105.
      const double want = g.xright - (static_cast<double>(g.ncol - c) + 0.5) * g.dx;
      worst = std::max(worst, std::fabs(o.x + geo.xnode(static_cast<std::int32_t>(c)) - want));
    }
    for (std::int64_t r = 1; r <= rec.NROW; ++r) {
      const double want = g.ytop - (static_cast<double>(r) - 0.5) * g.dy;
      worst = std::max(worst, std::fabs(o.y + geo.ynode(static_cast<std::int32_t>(r)) - want));
    }
  } catch (const RunFailure&) {
    throw ToolFailure("the grid's node coordinates overflow the float range");
  }
  return worst;
}

}  // namespace dk::companion
