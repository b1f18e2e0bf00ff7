// The loop over a run's target points, the same for both runs. It owns how
// the points are estimated (the engine), the workers that estimate them, the
// capture of a failure together with the point that raised it, and the
// writing of every point's output in point order, exactly as one thread
// would write it.
#pragma once

#include <cstdint>
#include <functional>

#include "model/data_index.h"
#include "model/search.h"
#include "runs/point_estimate.h"
#include "runs/point_output.h"
#include "runs/point_work.h"
#include "runs/run_context.h"

namespace dk {

// What a point sees of the loop: the estimate of a target, with the storage
// of the worker that runs it.
struct PointKriging {
  const SharedBlocks& blocks;
  const SearchParams& sp;
  const DataIndex* index;  // null: the full scan
  PointWork& work;

  PointOutcome estimate(Point target, std::int32_t excluded, Estimate& result) {
    return estimate_point(blocks, sp, index, target, excluded, work, result);
  }
};

// What a run does for its point number `point` (0, 1, 2, ... in output
// order): estimate it through `kriging` and put what it writes into `out`.
// It may run on any worker thread, so it writes nothing else but storage of
// its own point. A failure it raises leaves its own output out.
using PointJob = std::function<void(std::int64_t point, PointKriging& kriging, PointOutput& out)>;

// Points 0 .. points - 1. The fast engine runs them on as many workers as
// the system grants (down to none: then the calling thread does all the
// work); the plain one on the calling thread with the full scan and the
// reference kernels. Either way the calling thread writes each point's
// output to the report, GRID.OUT and standard error in order, and raises the
// first failure after the output of the points before it.
void run_points(RunContext& ctx, const SearchParams& sp, std::int64_t points, const PointJob& job);

}  // namespace dk
