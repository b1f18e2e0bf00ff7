// Where a deck's grid lies: its cell edges from the grid record, and how its
// rows and columns map to a picture with north up and east right. Plain
// arithmetic, shared by every tool that places a grid on a map.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>

#include "companion/origin_note.h"
#include "deck/readers.h"

namespace dk::companion {

struct GridFrame {
  std::int64_t nrow = 0, ncol = 0;
  // Cell edges, ordered: x_min < x_max, y_min < y_max for a grid of cells
  // with area.
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  double cell_width = 0, cell_height = 0;  // |DX|, |DY|
  bool flip_rows = false;                  // DY < 0: rows go upward, row 1 is the southernmost
  bool flip_cols = false;  // DX < 0: columns go to the left, column 1 is the easternmost

  // 0-based picture row (from the top) and column (from the left) of a node.
  std::int64_t pixel_row(std::int32_t ROW) const { return flip_rows ? nrow - ROW : ROW - 1; }
  std::int64_t pixel_col(std::int32_t COL) const { return flip_cols ? ncol - COL : COL - 1; }

  // The same cells in the original coordinates of a deck written relative
  // to `o`: its edges moved by the origin, in double.
  GridFrame placed_at(const Origin& o) const {
    GridFrame f = *this;
    f.x_min += o.x, f.x_max += o.x, f.y_min += o.y, f.y_max += o.y;
    return f;
  }

  // GDAL's affine transform: the top-left corner, cells |DX| by |DY|.
  std::array<double, 6> geotransform() const {
    return {x_min, cell_width, 0.0, y_max, 0.0, -cell_height};
  }
};

// A raster's cells without an estimate. No GRID.OUT text reads back as this
// float (its 7 digits give -3.402823E+38 at most), so it never stands for an
// estimate.
inline constexpr float kNoData = -FLT_MAX;

// The grid record's cells: NCOL cells of DX to the left of XRIGHT, NROW
// cells of DY below YTOP (for negative steps, to the right and above).
GridFrame grid_frame(const GridRecord& g);

}  // namespace dk::companion
