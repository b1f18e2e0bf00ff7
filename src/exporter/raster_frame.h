// The grid of a deck as a raster: its frame (companion/grid_frame.h), and
// the checks that a raster can hold it.
#pragma once

#include <string>

#include "companion/origin_note.h"
#include "companion/grid_frame.h"
#include "deck/readers.h"

namespace dk::exporter {

// The frame arithmetic lives with the companions, which share it.
using companion::grid_frame;
using companion::GridFrame;

// A ToolFailure naming the deck unless the grid has at least one node.
void require_nodes(const GridRecord& g, const std::string& deck);

// The frame of a grid that a raster can hold: at least one node and cells of
// finite, non-zero size; a ToolFailure naming the deck otherwise.
GridFrame raster_frame(const GridRecord& g, const std::string& deck);

}  // namespace dk::exporter
