// One target point: neighbour search, kriging system, estimate and variance.
// Both runs go through here for every datum or grid node.
#pragma once

#include <cstdint>
#include <string>

#include "kriging/ksys.h"
#include "model/search.h"
#include "runs/run_context.h"

namespace dk {

// Working storage of one run, reused for every target point. The solution's
// NDRIFT carries over from point to point (see KrigingSolution).
struct PointWork {
  NeighbourList list;
  KrigingSystem sys;
  KrigingSolution sol;
};

enum class PointOutcome {
  TooFewNeighbours,  // NFOUND <= NMIN: skipped without a message
  Singular,          // the system has no unique solution: skipped, warned
  Estimated,
};

PointOutcome estimate_point(const SharedBlocks& blocks, const SearchParams& sp,
                            Point target, std::int32_t excluded, PointWork& work,
                            Estimate& result);

// The shortest text that reads back as the same float, for messages.
std::string float_text(float v);

}  // namespace dk
