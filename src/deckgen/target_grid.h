// The grid a deck estimates on, from a template raster or from bounds and a
// cell size, and its grid record.
#pragma once

#include <string>

#include "companion/target_grid.h"

namespace dk::deckgen {

// The grid arithmetic lives with the companions, which share it.
using companion::grid_over;
using companion::grid_record;
using companion::largest_node_shift;
using companion::TargetGrid;

// The raster's cells (companion::grid_of_raster), with its CRS. ToolFailure for a
// raster GDAL cannot open, one without a geotransform, or a rotated one.
TargetGrid grid_like(const std::string& raster);

}  // namespace dk::deckgen
