/*
 * Empties a buffer of point output, or appends another stretch's points to it with their end
 * offsets shifted.
 */
#include "runs/point_output.h"

namespace dk {

void PointOutput::clear() {
  report_.text.clear();
  grid_.clear();
  warnings_.clear();
  ends_.clear();
}

void PointOutput::append_points(std::string_view report, std::string_view grid,
                                std::string_view warnings, std::span<const End> ends) {
  if (ends.empty()) return;
  // Taken before the appends, since incoming ends count from their own stretch's start: after 100
  // report bytes, an end at 40 becomes 140.
  const End base{report_.text.size(), grid_.size(), warnings_.size()};
  // Bytes past the last end belong to no point.
  report_.text.append(report.substr(0, ends.back().report));
  grid_.append(grid.substr(0, ends.back().grid));
  warnings_.append(warnings.substr(0, ends.back().warnings));
  ends_.reserve(ends_.size() + ends.size());
  for (const End& e : ends)
    ends_.push_back({base.report + e.report, base.grid + e.grid, base.warnings + e.warnings});
}

}  // namespace dk
