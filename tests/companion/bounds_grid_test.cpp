// The one rule for a grid over bounds: cells from the lower-left corner, as
// many as cover the bounds, the far edges where the cells end.
#include <gtest/gtest.h>

#include "companion/bounds_grid.h"

namespace dk::companion {
namespace {

TEST(BoundsGrid, CellsFromTheLowerLeftCoverTheBounds) {
  struct Case {
    double xmin, ymin, xmax, ymax, dx, dy;
    double nrow, ncol, ytop, xright;
  };
  const Case cases[] = {
      {0, 0, 10, 10, 3, 3, 4, 4, 12, 12},      // past the bounds, not from the top
      {0, 0, 95, 50, 10, 10, 5, 10, 50, 100},  // a whole number of rows
      {5, 7, 5, 7, 2, 1, 1, 1, 8, 7},          // a point: one cell
      {-7.25, 3, 2, 3, 0.5, 2, 1, 19, 5, 2.25},
      {500000, 5000000, 500999.5, 5000371, 25, 10, 38, 40, 5000380, 501000},
  };
  for (const Case& c : cases) {
    const BoundsGrid g = grid_over_bounds(c.xmin, c.ymin, c.xmax, c.ymax, c.dx, c.dy);
    EXPECT_EQ(g.nrow, c.nrow) << c.xmin << " " << c.ymin;
    EXPECT_EQ(g.ncol, c.ncol) << c.xmin << " " << c.ymin;
    EXPECT_EQ(g.ytop, c.ytop) << c.xmin << " " << c.ymin;
    EXPECT_EQ(g.xright, c.xright) << c.xmin << " " << c.ymin;
  }
}

}  // namespace
}  // namespace dk::companion
