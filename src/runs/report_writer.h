// The program's consumer of the point loop: each point's report line,
// GRID.OUT record or standard-error warning, formatted on the worker that
// estimated it (into the chunk's PointOutput) and written in order, exactly
// as point after point would write it, with the progress line beside.
#pragma once

#include <cstddef>
#include <vector>

#include "runs/point_loop.h"
#include "runs/point_output.h"
#include "runs/progress_line.h"
#include "runs/run_context.h"

namespace dk {

class ReportWriter : public PointConsumer {
 public:
  ReportWriter(RunContext& ctx, const Targets& targets);

  void slots(std::size_t count) override { outputs_.resize(count); }
  void begin_chunk(std::size_t slot, std::int64_t) override { outputs_[slot].clear(); }
  // A point without enough neighbours writes nothing; a singular one its
  // warning; an estimated one what format() makes of it.
  void point(std::size_t slot, const PointResult& r) override;
  void write_chunk(std::size_t slot, const ChunkSpan& span) override;

 protected:
  // The line (and record) of an estimated point; on a worker.
  virtual void format(const PointResult& r, PointOutput& out) = 0;
  const Targets& targets_;

 private:
  RunContext& ctx_;
  std::vector<PointOutput> outputs_;  // per slot
  ProgressLine progress_;
};

}  // namespace dk
