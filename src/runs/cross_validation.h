// Mode 1: every datum estimated from the others (a jackknife).
#pragma once

#include <cstdint>
#include <vector>

#include "runs/run_context.h"

namespace dk {

// Per-datum results, indexed like the data (element i - 1 is datum i). A
// datum that is not estimated keeps zeros here, and the summary counts it so.
struct JackknifeTable {
  explicit JackknifeTable(std::int32_t ndata)
      : ERROR(static_cast<std::size_t>(ndata), 0.0f),
        VAR(static_cast<std::size_t>(ndata), 0.0f),
        JNIFE(static_cast<std::size_t>(ndata), 0.0f) {}
  std::vector<float> ERROR, VAR, JNIFE;
};

struct CvSummary {
  float ME = 0, MSE = 0, MV = 0, VE = 0, MJ = 0, VJ = 0;
};

// Float accumulators rounded after every addition; divisors NDATA and
// NDATA - 1 (so fewer than two data end in an invalid operation).
CvSummary summarize(const JackknifeTable& t, std::int32_t NDATA);

void cross_validation_run(RunContext& ctx);

}  // namespace dk
