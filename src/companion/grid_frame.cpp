#include "companion/grid_frame.h"

#include <algorithm>
#include <cmath>

namespace dk::companion {

GridFrame grid_frame(const GridRecord& g) {
  GridFrame f;
  f.nrow = std::max<std::int32_t>(g.NROW, 0);
  f.ncol = std::max<std::int32_t>(g.NCOL, 0);
  // The far edges, rounded once: NCOL (31 bits) times a float step (24
  // bits) need not be exact in double, so the product and the difference
  // are one fused operation.
  const double x_far = std::fma(-static_cast<double>(f.ncol), g.DX, g.XRIGHT);
  const double y_far = std::fma(-static_cast<double>(f.nrow), g.DY, g.YTOP);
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

}  // namespace dk::companion
