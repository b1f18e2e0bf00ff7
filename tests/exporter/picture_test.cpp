// Grid maps: each node's pixel has its value's colour, a node without a
// record is blank, whatever the signs of DX and DY.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "companion/deck_input.h"
#include "exporter/export_runs.h"
#include "exporter/grid_picture.h"
#include "plot/png_image.h"

namespace dk::exporter::testing {
namespace {

using plot::colour_map;
using plot::colour_position;
using plot::kBackground;
using plot::Rgb;

Rgb colour_of(double v, std::pair<double, double> limits) {
  return colour_map(colour_position(v, limits.first, limits.second));
}

TEST(GridPng, EachNodeHasItsValuesColourAndNodesWithoutAreBlank) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "negative steps" : "positive steps");
    Scratch s;
    run_driftkrig(s, grid_deck(mirrored));
    const auto r = run_export(s, {"deck.dat", "GRID.OUT", "map.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const plot::testing::PngImage png(test::read_file(s / "map.png"));
    ASSERT_TRUE(png.ok());

    // The same map laid out again, to learn where each node lands.
    const plot::GridMapSetup setup = grid_map_setup(companion::load_deck(s / "deck.dat"));
    EXPECT_EQ(setup.title, "deck.dat");
    EXPECT_EQ(setup.data_xy.size(), 30u);
    plot::GridMapBuilder layout(setup);
    std::map<std::pair<int, int>, GridNode> nodes;
    for (const GridNode& n : read_grid_out(s / "GRID.OUT")) {
      layout.add(n.row, n.col, n.estimate, n.variance);
      nodes[{n.row, n.col}] = n;
    }
    ASSERT_EQ(png.width(), layout.width());
    ASSERT_EQ(png.height(), layout.height());
    // North up, east right: row 1 at the top and column 1 at the left, or
    // at the bottom and the right for the mirrored grid.
    const auto first = layout.estimate_pixel(1, 1), last = layout.estimate_pixel(4, 5);
    EXPECT_EQ(first.y < last.y, !mirrored);
    EXPECT_EQ(first.x < last.x, !mirrored);
    for (int row = 1; row <= 4; ++row) {
      for (int col = 1; col <= 5; ++col) {
        const auto e = layout.estimate_pixel(row, col), d = layout.stddev_pixel(row, col);
        const auto it = nodes.find({row, col});
        if (it == nodes.end()) {
          EXPECT_EQ(png.at(e.x, e.y), kBackground) << row << "," << col;
          EXPECT_EQ(png.at(d.x, d.y), kBackground) << row << "," << col;
          continue;
        }
        EXPECT_EQ(png.at(e.x, e.y), colour_of(it->second.estimate, layout.estimate_limits()))
            << row << "," << col;
        EXPECT_EQ(png.at(d.x, d.y),
                  colour_of(std::sqrt(it->second.variance), layout.stddev_limits()))
            << row << "," << col;
      }
    }
  }
}

}  // namespace
}  // namespace dk::exporter::testing
