// Mode 1: every datum estimated from the others (a jackknife).
#pragma once

#include "runs/jackknife.h"
#include "runs/point_runner.h"
#include "runs/run_context.h"

namespace dk {

// On the deck read into the blocks, with the search parameters `sp` as
// read. The points go to `runner`; without one, to LocalPointRunner.
void cross_validation_run(RunContext& ctx, PointRunner& runner, const SearchParams& sp);
void cross_validation_run(RunContext& ctx, const SearchParams& sp);

}  // namespace dk
