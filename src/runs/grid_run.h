// Mode 2: estimates at the centres of the cells of a regular grid, reported
// and written to GRID.OUT.
#pragma once

#include "runs/run_context.h"
#include "runs/targets.h"

namespace dk {

void grid_run(RunContext& ctx);

// A grid of rows without columns has no points, but still computes its
// rows' y, which may overflow: the same failure as the program's.
void rows_without_columns(const Targets& targets, const GridRecord& rec);

}  // namespace dk
