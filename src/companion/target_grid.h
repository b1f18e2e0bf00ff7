// The grid a deck estimates on, from a raster's geotransform or from bounds
// and a cell size, and its grid record: plain arithmetic, shared by the deck
// maker and the bindings that place a grid in a layer's coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "companion/origin_note.h"
#include "deck/readers.h"

namespace dk::companion {

// In the points' coordinates (double), before any origin is taken off. The
// grid record's meaning: NCOL cells of DX to the left of XRIGHT, NROW cells
// of DY below YTOP, row 1 at YTOP, column 1 at the far side from XRIGHT.
struct TargetGrid {
  std::int64_t nrow = 0, ncol = 0;
  double ytop = 0, xright = 0, dy = 0, dx = 0;
  std::string note;  // where it came from
  std::string crs;   // the template raster's, "" when unknown or none
};

// The cells of a raster of `ncol` by `nrow` pixels with GDAL's geotransform
// `gt`, so that node (ROW, COL) is the centre of its cell (ROW - 1, COL - 1):
// DX = pixel width, DY = -pixel height, YTOP the geotransform's origin y and
// XRIGHT its origin x plus NCOL pixel widths. ToolFailure (after `name`) for
// a rotated geotransform or cells without area.
TargetGrid grid_of_raster(std::int64_t ncol, std::int64_t nrow, const std::array<double, 6>& gt,
                          const std::string& name);

// The bounds' grid by the one rule for it (companion/bounds_grid.h), its
// counts checked against the program's integer range.
TargetGrid grid_over(double xmin, double ymin, double xmax, double ymax, double dx, double dy);

// The grid record with coordinates relative to `origin`, each number
// rounded to float once. ToolFailure when rows or columns exceed the
// program's integer range or a number the float range.
GridRecord grid_record(const TargetGrid& g, const Origin& origin);

// The largest distance between a node the program places from `rec` (plus
// the origin) and the cell centre `g` means; 0 when every node is exact.
double largest_node_shift(const TargetGrid& g, const GridRecord& rec, const Origin& origin);

}  // namespace dk::companion
