// Mode 1: every datum estimated from the others (a jackknife).
#pragma once

#include "runs/jackknife.h"
#include "runs/run_context.h"

namespace dk {

void cross_validation_run(RunContext& ctx);

}  // namespace dk
