// A grid run's results as CSV: one line per GRID.OUT record.
#pragma once

#include <string>

#include "companion/deck_input.h"
#include "companion/input_file.h"
#include "companion/output_file.h"

namespace dk::exporter {

// "row,col,x,y,estimate,variance", then each record with GRID.OUT's own
// number texts (which read back to the same floats), to `out` (finished, for the
// caller to commit).
void write_grid_csv(const companion::DeckContents& deck, companion::InputFile& results,
                    companion::OutputFile& out);

}  // namespace dk::exporter
