// Mode 1: every datum estimated from the others (a jackknife).
#pragma once

#include "runs/jackknife.h"
#include "runs/point_runner.h"
#include "runs/run_context.h"

namespace dk {

// The points go to `runner`; without one, to LocalPointRunner.
void cross_validation_run(RunContext& ctx, PointRunner& runner);
void cross_validation_run(RunContext& ctx);

}  // namespace dk
