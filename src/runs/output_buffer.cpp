/*
 * Empties an output buffer and joins one stretch of points to another.
 */
#include "runs/output_buffer.h"

namespace dk {

void OutputBuffer::clear() {
  report_.text.clear();
  grid_.clear();
  warnings_.clear();
  ends_.clear();
}

void OutputBuffer::append(const OutputView& points) {
  const std::span<const End> ends = points.ends;
  if (ends.empty()) return;
  // Taken before the appends, as the new ends are shifted by the old sizes: with 100 report bytes
  // present, ends 40 and 90 become 140 and 190.
  const End base{report_.text.size(), grid_.size(), warnings_.size()};
  // Bytes past the last end belong to no point.
  report_.text.append(points.report.substr(0, ends.back().report));
  grid_.append(points.grid.substr(0, ends.back().grid));
  warnings_.append(points.warnings.substr(0, ends.back().warnings));
  ends_.reserve(ends_.size() + ends.size());
  for (const End& e : ends)
    ends_.push_back({base.report + e.report, base.grid + e.grid, base.warnings + e.warnings});
}

}  // namespace dk
