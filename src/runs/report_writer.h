// The program's consumer of the point loop: each point's report line,
// GRID.OUT record or standard-error warning, formatted on the worker that
// estimated it (into the chunk's OutputBuffer, by a PointLayout) and written
// in order, exactly as point after point would write it, with the progress
// line beside.
#pragma once

#include <cstddef>
#include <vector>

#include "runs/point_layout.h"
#include "runs/point_loop.h"
#include "runs/output_buffer.h"
#include "runs/progress_line.h"
#include "runs/run_context.h"

namespace dk {

class ReportWriter final : public PointConsumer {
 public:
  // A progress line for `points` points.
  ReportWriter(RunContext& ctx, const PointLayout& format, std::int64_t points);

  void slots(std::size_t count) override { outputs_.resize(count); }
  void begin_chunk(std::size_t slot, std::int64_t) override { outputs_[slot].clear(); }
  void point(std::size_t slot, const PointResult& r) override { format_.put(r, outputs_[slot]); }
  void write_chunk(std::size_t slot, const ChunkSpan& span) override;

 private:
  RunContext& ctx_;
  const PointLayout& format_;
  std::vector<OutputBuffer> outputs_;  // per slot
  ProgressLine progress_;
};

// A stretch of points' output (formatted by a PointLayout) to the report,
// GRID.OUT and standard error, exactly as point after point would write it
// (the report's line, then the GRID.OUT record, then any warning); a
// GRID.OUT write failure raised after the lines of the points before it,
// as one point after the other would have it.
//
// With `records_on_file`, the records are on file already (written at
// their offsets by another process) and only the lines and warnings go
// out; it is kept at the length of the records that one writer would have
// written by then, so that a failure on the way can cut the file there.
void write_in_order(const OutputView& out, RunContext& ctx, ProgressLine& progress,
                    std::size_t* records_on_file = nullptr);

}  // namespace dk
