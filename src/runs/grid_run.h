// Mode 2: estimates at the centres of the cells of a regular grid, reported
// and written to GRID.OUT.
#pragma once

#include "runs/point_runner.h"
#include "runs/run_context.h"
#include "runs/targets.h"

namespace dk {

// On the deck read into the blocks, with the search parameters `sp` and
// the grid record `rec` as read; GRID.OUT is opened by then. The points go
// to `runner`; without one, to LocalPointRunner.
void grid_run(RunContext& ctx, PointRunner& runner, const SearchParams& sp, const GridRecord& rec);
void grid_run(RunContext& ctx, const SearchParams& sp, const GridRecord& rec);

// A grid of rows without columns has no points, but still computes its
// rows' y, which may overflow: the same failure as the program's.
void rows_without_columns(const Targets& targets, const GridRecord& rec);

}  // namespace dk
