// The grid a deck estimates on, from a template raster or from bounds and a
// cell size, and its grid record.
#pragma once

#include <cstdint>
#include <string>

#include "companion/origin_note.h"
#include "deck/readers.h"

namespace dk::deckgen {

// In the points' coordinates (double), before any origin is taken off. The
// grid record's meaning: NCOL cells of DX to the left of XRIGHT, NROW cells
// of DY below YTOP, row 1 at YTOP, column 1 at the far side from XRIGHT.
struct TargetGrid {
  std::int64_t nrow = 0, ncol = 0;
  double ytop = 0, xright = 0, dy = 0, dx = 0;
  std::string note;  // where it came from
  std::string crs;   // the template raster's, "" when unknown or none
};

// The raster's size and geotransform, so that node (ROW, COL) is the centre
// of its cell (ROW - 1, COL - 1): DX = pixel width, DY = -pixel height,
// YTOP the geotransform's origin y and XRIGHT its origin x plus NCOL pixel
// widths. ToolFailure for a raster GDAL cannot open, one without a
// geotransform, or a rotated one.
TargetGrid grid_like(const std::string& raster);

// The bounds' grid by the one rule for it (companion/bounds_grid.h).
TargetGrid grid_over(double xmin, double ymin, double xmax, double ymax, double dx, double dy);

// The grid record with coordinates relative to `origin`, each number
// rounded to float once. ToolFailure when rows or columns exceed the
// program's integer range or a number the float range.
GridRecord grid_record(const TargetGrid& g, const tool::Origin& origin);

// The largest distance between a node the program places from `rec` (plus
// the origin) and the cell centre `g` means; 0 when every node is exact.
double largest_node_shift(const TargetGrid& g, const GridRecord& rec, const tool::Origin& origin);

}  // namespace dk::deckgen
