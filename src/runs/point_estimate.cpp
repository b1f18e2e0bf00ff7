#include "runs/point_estimate.h"

#include <charconv>

namespace dk {

PointOutcome estimate_point(const SharedBlocks& blocks, const SearchParams& sp,
                            const DataIndex* index, Point target, std::int32_t excluded,
                            PointWork& work, Estimate& result) {
  if (index)
    index->search(blocks.data, blocks.vg, sp, target, excluded, work.list, work.scratch);
  else
    search(blocks.data, blocks.vg, sp, target, excluded, work.list);
  if (!(work.list.NFOUND > sp.NMIN)) return PointOutcome::TooFewNeighbours;
  if (!KSYS(work.sys, blocks.data, blocks.vg, blocks.drift_scale, work.list, target,
            sp.ISTAT, work.sol))
    return PointOutcome::Singular;
  result = estimate(work.sol, work.list, blocks.data, blocks.vg);
  return PointOutcome::Estimated;
}

std::string float_text(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string singular_warning(const std::string& where, Point p, const char* what) {
  return "warning: kriging system singular at " + where + " (x = " + float_text(p.x) +
         ", y = " + float_text(p.y) + "); " + what + " not estimated\r\n";
}

}  // namespace dk
