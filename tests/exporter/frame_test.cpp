// Where a grid's cells lie, at the largest counts a deck can give.
#include "exporter/raster_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace dk::exporter {
namespace {

struct Case {
  const char* name;
  std::int32_t NROW, NCOL;
  float YTOP, XRIGHT, DY, DX;
  double x_min, x_max, y_min, y_max;
};

// Each far edge is XRIGHT - NCOL * DX (YTOP - NROW * DY) rounded once. With
// 2^31 - 1 cells of 1 + 2^-23 the product has 55 significant bits; rounded
// to double on its own it would lose the 2^-23 that the difference shows.
TEST(GridFrame, FarEdgesAreTheExactOnesRoundedOnce) {
  const float step = 1.0f + 0x1p-23f;
  const float edge = 0x1p31f + 256.0f;
  const double near_one = 1.0 + 0x1p-23;
  const std::int32_t most = INT32_MAX;
  const Case cases[] = {
      {"4 x 5 cells of 10", 4, 5, 40.0f, 50.0f, 10.0f, 10.0f, 0.0, 50.0, 0.0, 40.0},
      {"NCOL 2^31 - 1", 1, most, 1.0f, edge, 1.0f, step, near_one, edge, 0.0, 1.0},
      {"NROW 2^31 - 1", most, 1, edge, 1.0f, step, 1.0f, 0.0, 1.0, near_one, edge},
      {"negative steps", most, most, -edge, -edge, -step, -step, -edge, -near_one, -edge,
       -near_one},
  };
  for (const Case& c : cases) {
    GridRecord g;
    g.NROW = c.NROW;
    g.NCOL = c.NCOL;
    g.YTOP = c.YTOP;
    g.XRIGHT = c.XRIGHT;
    g.DY = c.DY;
    g.DX = c.DX;
    const GridFrame f = grid_frame(g);
    EXPECT_EQ(f.x_min, c.x_min) << c.name;
    EXPECT_EQ(f.x_max, c.x_max) << c.name;
    EXPECT_EQ(f.y_min, c.y_min) << c.name;
    EXPECT_EQ(f.y_max, c.y_max) << c.name;
    EXPECT_EQ(f.cell_width, std::fabs(static_cast<double>(c.DX))) << c.name;
    EXPECT_EQ(f.ncol, c.NCOL) << c.name;
  }
}

}  // namespace
}  // namespace dk::exporter
