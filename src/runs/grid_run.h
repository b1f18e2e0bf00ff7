// Mode 2: estimates at the centres of the cells of a regular grid, reported
// and written to GRID.OUT.
#pragma once

#include "runs/run_context.h"
#include "runs/targets.h"

namespace dk {

void grid_run(RunContext& ctx);

}  // namespace dk
