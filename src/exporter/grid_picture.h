// A grid run's results as a picture: estimate and kriging standard
// deviation maps, drawn by dk_plot.
#pragma once

#include <string>

#include "companion/deck_input.h"
#include "companion/input_file.h"
#include "companion/output_file.h"
#include "plot/grid_map.h"

namespace dk::exporter {

// The deck's grid as the map lays it out: cell edges, north up, east right,
// the data locations, the deck's file name as title.
plot::GridMapSetup grid_map_setup(const companion::DeckContents& deck);

// Every GRID.OUT record into the map (binned to the picture), then the PNG.
void write_grid_png(const companion::DeckContents& deck, companion::InputFile& results,
                    companion::OutputFile& out);

}  // namespace dk::exporter
