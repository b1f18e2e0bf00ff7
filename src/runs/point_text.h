// The output of a stretch of target points, kept apart and written to the
// report, GRID.OUT and standard error later, in order, exactly as the points
// would have written it one by one.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "report/report.h"
#include "base/sink.h"
#include "runs/run_context.h"

namespace dk {

struct PointText {
  StringSink report;      // report records, the report line already open
  std::string grid;       // GRID.OUT records
  std::string warnings;   // lines for standard error
  // Where each point's output ends, so that it is written point by point:
  // a failure while writing (a full disk, say) then stops at the same point.
  struct End {
    std::size_t report, grid, warnings;
  };
  std::vector<End> ends;
  // The failure that ended the stretch, after the points above.
  std::optional<RunFailure> failure;
  std::exception_ptr fault;  // anything else (out of memory)

  Report reporter{report, /*line_open=*/true};

  void end_point() { ends.push_back({report.text.size(), grid.size(), warnings.size()}); }
  void clear();
};

// Write the points' output in order; then raise the failure, if any.
void write_out(PointText& text, RunContext& ctx);

}  // namespace dk
