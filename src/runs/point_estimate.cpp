/*
 * Estimates one target in three steps, neighbour search, kriging system and estimate, stopping at
 * the first that fails, and words the warning for a singular system.
 */
#include "runs/point_estimate.h"

#include "base/number_text.h"

namespace dk {

PointOutcome estimate_point(const KrigingInputs& in, const DataIndex* index, Point target,
                            std::int32_t excluded, WorkerStorage& work, Estimate& result) {
  const SearchParams& sp = in.sp;
  if (index) index->search(in.data, in.vg, sp, target, excluded, work.list, work.scratch);
  else search(in.data, in.vg, sp, target, excluded, work.list);
  // Strictly more than NMIN are needed: with NMIN 4, four neighbours are too few. On this and the
  // singular outcome, result keeps its old contents.
  if (!(work.list.NFOUND > sp.NMIN)) return PointOutcome::TooFewNeighbours;
  if (!KSYS(work.sys, in.data, in.vg, in.drift_scale, work.list, target, sp.ISTAT, work.sol))
    return PointOutcome::Singular;
  result = estimate(work.sol, work.list, in.data, in.vg);
  return PointOutcome::Estimated;
}

std::string float_text(float v) { return shortest_text(v); }

std::string singular_warning(const std::string& where, Point p, const char* what) {
  return "warning: kriging system singular at " + where + " (x = " + float_text(p.x) +
         ", y = " + float_text(p.y) + "); " + what + " not estimated\r\n";
}

}  // namespace dk
