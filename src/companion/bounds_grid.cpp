/*
 * Counts the cells that cover the bounds and derives the far edges from the counts.
 */
#include "companion/bounds_grid.h"

#include <algorithm>
#include <cmath>

namespace dk::companion {

BoundsGrid grid_over_bounds(double xmin, double ymin, double xmax, double ymax, double dx,
                            double dy) {
  BoundsGrid g;
  // Width 10 with DX 3 gives 4 columns and XRIGHT = XMIN + 12; zero width still gives one column.
  g.ncol = std::max(1.0, std::ceil((xmax - xmin) / dx));
  g.nrow = std::max(1.0, std::ceil((ymax - ymin) / dy));
  g.xright = xmin + g.ncol * dx;
  g.ytop = ymin + g.nrow * dy;
  return g;
}

}  // namespace dk::companion
