// Mode 2: estimates at the centres of the cells of a regular grid, reported
// and written to GRID.OUT.
#pragma once

#include "runs/point_runner.h"
#include "runs/run_context.h"
#include "runs/targets.h"

namespace dk {

// The points go to `runner`; without one, to LocalPointRunner.
void grid_run(RunContext& ctx, PointRunner& runner);
void grid_run(RunContext& ctx);

}  // namespace dk
