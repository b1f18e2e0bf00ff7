// One target point: neighbour search, kriging system, estimate and variance.
// Both runs go through here for every datum or grid node.
#pragma once

#include <cstdint>
#include <string>

#include "kriging/ksys.h"
#include "model/data_index.h"
#include "model/search.h"
#include "runs/point_work.h"
#include "runs/run_context.h"

namespace dk {

enum class PointOutcome {
  TooFewNeighbours,  // NFOUND <= NMIN: skipped without a message
  Singular,          // the system has no unique solution: skipped, warned
  Estimated,
};

// `index` null: the full scan.
PointOutcome estimate_point(const SharedBlocks& blocks, const SearchParams& sp,
                            const DataIndex* index, Point target, std::int32_t excluded,
                            PointWork& work, Estimate& result);

// The shortest text that reads back as the same float, for messages.
std::string float_text(float v);

// The standard-error line for a point whose system is singular: `where`
// names the point ("datum 4"), `what` its kind ("datum").
std::string singular_warning(const std::string& where, Point p, const char* what);

}  // namespace dk
