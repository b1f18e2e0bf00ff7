/*
 * Cuts a stretch's buffered texts back into per-point pieces, each point's report bytes first,
 * then grid, then warnings.
 */
#include "runs/point_text.h"

#include <string_view>

namespace dk {

void PointText::clear() {
  report.text.clear();
  grid.clear();
  warnings.clear();
  ends.clear();
  failure.reset();
  fault = nullptr;
}

void write_out(PointText& text, RunContext& ctx) {
  const std::string_view report = text.report.text;
  const std::string_view grid = text.grid;
  const std::string_view warnings = text.warnings;
  // Ends are cumulative: report ends 10 and 25 write bytes 0 to 9, then 10 to 24.
  PointText::End from{0, 0, 0};
  for (const PointText::End& to : text.ends) {
    if (to.report > from.report)
      ctx.report.sink().write(report.substr(from.report, to.report - from.report));
    if (to.grid > from.grid) ctx.grid.append(grid.substr(from.grid, to.grid - from.grid));
    if (to.warnings > from.warnings)
      ctx.warnings.write(warnings.substr(from.warnings, to.warnings - from.warnings));
    from = to;
  }
  // Comes after the loop so that the earlier points' output goes first; fault wins over failure.
  if (text.fault) std::rethrow_exception(text.fault);
  if (text.failure) throw *text.failure;
}

}  // namespace dk
