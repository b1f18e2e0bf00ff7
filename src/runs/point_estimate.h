// One target point: neighbour search, kriging system, estimate and variance.
// Both runs go through here for every datum or grid node.
#pragma once

#include <cstdint>
#include <string>

#include "kriging/ksys.h"
#include "model/data_index.h"
#include "model/search.h"
#include "runs/run_context.h"

namespace dk {

// Working storage of one thread of a run, reused for every target point.
// The solution's NDRIFT carries over from point to point (see
// KrigingSolution); it is the same for every point of a run.
struct PointWork {
  NeighbourList list;
  KrigingSystem sys;
  KrigingSolution sol;
  SearchScratch scratch;

  // The plain engine's kernels: heapsort after every insertion, extended
  // VGRAM and solver throughout.
  void use_reference_kernels() {
    list.heapsort_always = true;
    sys.reference = true;
  }
};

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
