#include "companion/grid_frame.h"

#include <algorithm>
#include <cmath>

namespace dk::tool {

GridFrame grid_frame(const GridRecord& g) {
  GridFrame f;
  f.nrow = std::max<std::int32_t>(g.NROW, 0);
  f.ncol = std::max<std::int32_t>(g.NCOL, 0);
  // A count times a float step is exact in double for any count below 2^29,
  // so each edge is the exact one rounded once.
  const double x_far = static_cast<double>(g.XRIGHT) - static_cast<double>(f.ncol) * g.DX;
  const double y_far = static_cast<double>(g.YTOP) - static_cast<double>(f.nrow) * g.DY;
  f.x_min = std::min<double>(x_far, g.XRIGHT);
  f.x_max = std::max<double>(x_far, g.XRIGHT);
  f.y_min = std::min<double>(y_far, g.YTOP);
  f.y_max = std::max<double>(y_far, g.YTOP);
  f.cell_width = std::fabs(static_cast<double>(g.DX));
  f.cell_height = std::fabs(static_cast<double>(g.DY));
  f.flip_rows = g.DY < 0;
  f.flip_cols = g.DX < 0;
  return f;
}

}  // namespace dk::tool
