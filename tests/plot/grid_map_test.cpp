/*
 * Draws small and large grids with GridMapBuilder, decodes the PNG again with PngImage and checks
 * single pixels. A test fills a GridMapSetup, adds nodes in whatever order, renders, and then asks
 * the builder where a node's pixel lies in the estimate or the standard deviation panel. Expected
 * colours come from the plot code's own colour_position and colour_map, so the tests show that the
 * right value is drawn in the right place, not that the colours themselves are well chosen.
 */
#include "plot/grid_map.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plot/png_image.h"

namespace dk::plot {
namespace {

using testing::PngImage;

GridMapSetup setup(std::int64_t nrow, std::int64_t ncol) {
  GridMapSetup s;
  s.title = "grid.dat";
  s.nrow = nrow;
  s.ncol = ncol;
  // Cells are 10 units square, so 3 columns span 0 to 30; with no rows or columns the ranges have
  // no width at all.
  s.x_min = 0;
  s.x_max = 10.0 * ncol;
  s.y_min = 0;
  s.y_max = 10.0 * nrow;
  return s;
}

Rgb expected(double v, std::pair<double, double> limits) {
  return colour_map(colour_position(v, limits.first, limits.second));
}

TEST(GridMap, EachNodeHasItsValuesColourAndMissingNodesAreBlank) {
  GridMapSetup s = setup(3, 3);
  s.data_xy = {{0.5, 0.5}};  // in the bottom-left corner, away from node centres
  GridMapBuilder map(s);
  // Row 2 column 2 is never added.
  for (int row = 1; row <= 3; ++row) {
    for (int col = 1; col <= 3; ++col) {
      if (row == 2 && col == 2) continue;
      // The estimates 11 to 33 all differ, so a node drawn in another's place shows. The last
      // argument is a variance: the panel is checked against its square root, sqrt(6) for row 3,
      // column 2.
      map.add(row, col, static_cast<float>(10 * row + col), static_cast<float>(row * col));
    }
  }
  const PngImage png(map.render_png());
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width(), map.width());
  EXPECT_EQ(png.height(), map.height());
  // The limits come from the added nodes alone, here the corners (1,1) and (3,3).
  EXPECT_EQ(map.estimate_limits(), std::make_pair(11.0, 33.0));
  for (int row = 1; row <= 3; ++row) {
    for (int col = 1; col <= 3; ++col) {
      const auto e = map.estimate_pixel(row, col);
      const auto d = map.stddev_pixel(row, col);
      if (row == 2 && col == 2) {
        EXPECT_EQ(png.at(e.x, e.y), kBackground);
        EXPECT_EQ(png.at(d.x, d.y), kBackground);
        continue;
      }
      EXPECT_EQ(png.at(e.x, e.y), expected(10 * row + col, map.estimate_limits()))
          << row << "," << col;
      EXPECT_EQ(png.at(d.x, d.y), expected(std::sqrt(row * col), map.stddev_limits()))
          << row << "," << col;
    }
  }
  // The extremes take the ends of the colour map.
  EXPECT_EQ(png.at(map.estimate_pixel(1, 1).x, map.estimate_pixel(1, 1).y), colour_map(0));
  EXPECT_EQ(png.at(map.estimate_pixel(3, 3).x, map.estimate_pixel(3, 3).y), colour_map(1));
}

TEST(GridMap, RowOneIsNorthAndColumnOneWestUnlessFlipped) {
  GridMapSetup s = setup(3, 3);
  {
    GridMapBuilder map(s);
    // Pixel y grows downwards, so the smaller y is the upper, northern row.
    EXPECT_LT(map.estimate_pixel(1, 1).y, map.estimate_pixel(3, 1).y);
    EXPECT_LT(map.estimate_pixel(1, 1).x, map.estimate_pixel(1, 3).x);
    // The standard deviation panel lies wholly to the right of the estimate panel.
    EXPECT_GT(map.stddev_pixel(1, 1).x, map.estimate_pixel(1, 3).x);
  }
  s.rows_top_down = false;
  s.cols_left_right = false;
  GridMapBuilder flipped(s);
  EXPECT_GT(flipped.estimate_pixel(1, 1).y, flipped.estimate_pixel(3, 1).y);
  EXPECT_GT(flipped.estimate_pixel(1, 1).x, flipped.estimate_pixel(1, 3).x);
}

TEST(GridMap, ConstantFieldAndEmptyGridStillDraw) {
  GridMapBuilder constant(setup(2, 2));
  for (int row = 1; row <= 2; ++row)
    for (int col = 1; col <= 2; ++col) constant.add(row, col, 5.0f, 0.0f);
  const PngImage png(constant.render_png());
  ASSERT_TRUE(png.ok());
  const auto p = constant.estimate_pixel(1, 2);
  // With equal limits the value's position between them would be 0/0; the middle of the colour map
  // is expected instead.
  EXPECT_EQ(png.at(p.x, p.y), colour_map(0.5));

  // No node is added, so there are no values to take limits from, and the picture must still
  // decode.
  GridMapBuilder nothing(setup(4, 5));
  const PngImage blank(nothing.render_png());
  ASSERT_TRUE(blank.ok());
  const auto q = nothing.estimate_pixel(2, 2);
  EXPECT_EQ(blank.at(q.x, q.y), kBackground);

  GridMapBuilder no_nodes(setup(0, 0));
  EXPECT_TRUE(PngImage(no_nodes.render_png()).ok());
}

TEST(GridMap, LargeGridIsDownsampledToThePicture) {
  const std::int64_t n = 2000;
  GridMapBuilder map(setup(n, n));
  // Each side is held to kMaxPanelPixels bins, however many nodes there are; the size checks below
  // leave 400 and 200 pixels for all that surrounds the panels.
  EXPECT_EQ(map.bin_counts(), std::make_pair(kMaxPanelPixels, kMaxPanelPixels));
  EXPECT_LE(map.width(), 2 * kMaxPanelPixels + 400);
  EXPECT_LE(map.height(), kMaxPanelPixels + 200);
  // Bottom rows first, columns backwards: the order of the calls does not matter.
  for (std::int64_t row = n; row >= 1; --row)
    for (std::int64_t col = n; col >= 1; --col) map.add(row, col, static_cast<float>(col), 1.0f);
  const PngImage png(map.render_png());
  ASSERT_TRUE(png.ok());
  // The first and last columns share their bins only with their neighbours,
  // so those bins are the darkest and the brightest.
  const auto west = map.estimate_pixel(n / 2, 1);
  const auto east = map.estimate_pixel(n / 2, n);
  EXPECT_EQ(map.estimate_pixel(n / 2, 2).x, west.x);  // several columns to a pixel
  const auto limits = map.estimate_limits();
  // Limits are those of the single nodes, not of the bin means, so the first bin's colour lies a
  // little above the bottom of the scale.
  EXPECT_EQ(limits, std::make_pair(1.0, static_cast<double>(n)));
  // Mean of the columns 1..k that share the first bin.
  const double per_bin = static_cast<double>(n) / kMaxPanelPixels;
  // Column c falls in the first bin while c - 1 < per_bin, which makes ceil(per_bin) columns. Were
  // per_bin 2.5, columns 1 to 3 would share it, with mean (1 + 3) / 2 = 2.
  const int k = static_cast<int>(std::ceil(per_bin));
  EXPECT_EQ(png.at(west.x, west.y), expected((1 + k) / 2.0, limits));
  EXPECT_NE(png.at(east.x, east.y), png.at(west.x, west.y));
}

}  // namespace
}  // namespace dk::plot
