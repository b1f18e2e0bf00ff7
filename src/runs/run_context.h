// What a run works on: the report, GRID.OUT and the blocks that every part
// of the program shares, the deck read into them.
#pragma once

#include "deck/readers.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "report/grid_file.h"
#include "report/report.h"
#include "base/sink.h"
#include "runs/engine_settings.h"

namespace dk {

// The state shared by all parts, zero at program start. The deck is read
// into the first ones, and a run sets up the others from them for the
// estimation.
struct SharedState {
  VariogramRecord vg_as_read;  // ANGLE in degrees, as echoed
  DataSet data;
  DataMaxima maxima;  // the data's largest coordinates, as echoed
  DataRecordHolder holder;

  Variogram vg;        // set up from vg_as_read: ANGLE in radians
  Extent drift_scale;  // what the drift terms divide by
};

struct RunContext {
  Report& report;
  ByteSink& warnings;  // standard error: one line per point not estimated
  GridFile& grid;      // opened by the grid run; closed by the driver
  SharedState& shared;
  EngineSettings engine;  // how the points are estimated; the output is the same
};

// The program's limit on the neighbour list, on the parameters as read: a
// deck whose adjusted NCLOSE the list cannot hold is refused before
// anything more of it is read.
void check_nclose_limit(const SearchParams& sp);

}  // namespace dk
