#include "runs/report_writer.h"

#include <algorithm>
#include <string_view>

namespace dk {

// Only what leaves the program can tell the order, so the points go in
// runs: a run starts with a point whose line may make the report write out
// its buffer, goes on while the lines fit in that buffer, and ends with a
// warning if one comes. The GRID.OUT records of the whole run go out
// together before the rest of its lines; where that writing fails, only
// the lines up to the point at which it failed follow, and then the
// failure, as one point after the other would have had it.
void write_in_order(const OutputView& out, RunContext& ctx, ProgressLine& progress,
                    std::size_t* records_on_file) {
  const std::string_view report = out.report;
  const std::string_view grid = out.grid;
  const std::string_view warnings = out.warnings;
  const std::span<const OutputBuffer::End> ends = out.ends;
  ByteSink& sink = ctx.report.sink();
  auto start = [&](std::size_t i) { return i == 0 ? OutputBuffer::End{0, 0, 0} : ends[i - 1]; };
  auto line = [&](std::size_t i) {
    return report.substr(start(i).report, ends[i].report - start(i).report);
  };
  auto warned = [&](std::size_t i) { return ends[i].warnings > start(i).warnings; };
  std::vector<std::size_t> grid_ends;
  for (std::size_t i = 0; i < ends.size();) {
    if (records_on_file) *records_on_file = start(i).grid;
    if (!line(i).empty()) sink.write(line(i));
    std::size_t j = i + 1;
    for (std::size_t room = sink.room(); j < ends.size() && !warned(j - 1); ++j) {
      if (line(j).size() > room) break;
      room -= line(j).size();
    }
    std::size_t stored = j - i;
    const std::size_t records = ends[j - 1].grid - start(i).grid;
    if (records_on_file) {
      *records_on_file = ends[j - 1].grid;
    } else if (records > 0) {
      grid_ends.clear();
      for (std::size_t k = i; k < j; ++k) grid_ends.push_back(ends[k].grid - start(i).grid);
      stored = ctx.grid.append_points(grid.substr(start(i).grid, records), grid_ends.data(), j - i);
    }
    // The run's other lines fit in the buffer: one write of them all is the
    // same as one each.
    if (const std::size_t last = std::min(i + stored, j - 1);
        last > i && ends[last].report > ends[i].report)
      sink.write(report.substr(ends[i].report, ends[last].report - ends[i].report));
    if (stored < j - i) ctx.grid.raise_write_failure();
    if (warned(j - 1)) {
      progress.erase();
      ctx.warnings.write(
          warnings.substr(start(j - 1).warnings, ends[j - 1].warnings - start(j - 1).warnings));
    }
    i = j;
  }
}

ReportWriter::ReportWriter(RunContext& ctx, const PointLayout& format, std::int64_t points)
    : ctx_(ctx),
      format_(format),
      progress_(ctx.warnings, ctx.report.sink(), points, ctx.engine.progress_after) {}

void ReportWriter::write_chunk(std::size_t slot, const ChunkSpan& span) {
  write_in_order(outputs_[slot].bytes(), ctx_, progress_);
  if (span.complete) progress_.update(span.end);
}

}  // namespace dk
