#pragma once
// Estimate and kriging standard deviation maps of a grid, side by side.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plot/colour_map.h"

namespace dk::plot {

struct GridMapSetup {
  std::string title;  // the deck's file name
  std::int64_t nrow = 0, ncol = 0;
  // Cell-edge extent of the grid in deck coordinates, already ordered so that
  // x_min < x_max and y_min < y_max (north up, east right whatever the signs of DX, DY).
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  bool rows_top_down = true;    // row 1 is the northernmost row (false when DY < 0)
  bool cols_left_right = true;  // column 1 is the westernmost (false when DX < 0)
  std::vector<std::pair<double, double>> data_xy;  // data locations drawn on top
};

// Each panel shows at most kMaxPanelPixels x kMaxPanelPixels picture pixels,
// shaped like the grid's extent (equal units on both axes, no side below a
// fifth of the other). A grid with more nodes than that along a side is
// downsampled: its nodes fall into bins of whole nodes (neighbouring bins
// differ by at most one node), one bin per panel pixel, and a bin shows the
// mean estimate and the mean standard deviation of the nodes added to it. A
// grid with fewer nodes draws each node as a block of equal whole pixels.
// Memory is that of the bins, whatever the size of the grid. A node or bin
// with nothing added stays the white background (the legend says "no
// estimate (blank)"), which no colour of the map comes near.
inline constexpr int kMaxPanelPixels = 560;

class GridMapBuilder {
 public:
  explicit GridMapBuilder(GridMapSetup setup);

  // Adds node (row, col), 1-based, once each, in any order; nodes outside the grid and
  // non-finite values are ignored. The standard deviation shown is
  // sqrt(variance), a negative variance counting as 0.
  void add(std::int64_t row, std::int64_t col, float estimate, float variance);

  // The picture as PNG bytes; nodes never added are left in kBackground.
  // Throws std::runtime_error when cairo fails (out of memory).
  std::string render_png() const;

  // Where node (row, col) lands in the picture: the centre pixel of its block
  // (its bin's pixel when downsampled) in each panel. Data markers are drawn
  // over the panels, so a test of a node's colour keeps data away from it.
  struct Pixel {
    int x, y;
  };
  Pixel estimate_pixel(std::int64_t row, std::int64_t col) const;
  Pixel stddev_pixel(std::int64_t row, std::int64_t col) const;
  int width() const;
  int height() const;

  // Colour scale limits: the min and max of the values added so far
  // (0, 0 before any). A node's colour is
  // colour_map(colour_position(value, lo, hi)).
  std::pair<double, double> estimate_limits() const;
  std::pair<double, double> stddev_limits() const;

  // Bins per panel side (columns, rows): the grid's size up to the limit.
  std::pair<int, int> bin_counts() const { return {bins_x_, bins_y_}; }

 private:
  struct Bin {
    double estimate_sum = 0, stddev_sum = 0;
    std::uint32_t count = 0;
  };
  int bin_x(std::int64_t col) const;  // 0-based, left to right
  int bin_y(std::int64_t row) const;  // 0-based, top to bottom
  Pixel bin_centre(int bx, int by) const;

  GridMapSetup setup_;
  int bins_x_ = 0, bins_y_ = 0;    // bins per panel side
  int panel_w_ = 0, panel_h_ = 0;  // panel size in pixels
  std::vector<Bin> bins_;          // row-major from the top-left bin
  double est_lo_ = 0, est_hi_ = 0, sd_lo_ = 0, sd_hi_ = 0;
  bool any_ = false;
};

}  // namespace dk::plot
