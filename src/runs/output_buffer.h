// The output of a stretch of target points, kept apart while it is computed
// and written later, in order, exactly as the points would have written it
// one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/sink.h"
#include "report/report.h"

namespace dk {

struct OutputView;

// Cache-line aligned: the loop keeps several side by side, each filled by
// another worker at the same time, and every append writes to its sizes.
class alignas(64) OutputBuffer {
 public:
  // Records for the report. The echo always comes before any point, so
  // these continue a report that has written records already.
  Report report() { return Report::continuing(report_); }
  // GRID.OUT records, laid out by append_grid_record.
  std::string& grid() { return grid_; }
  // A line for standard error.
  void warn(std::string_view line) { warnings_.append(line); }

  // Marks the end of one point's output, so that it is written point by
  // point: a failure while writing (a full disk, say) then stops at the same
  // point as one thread would.
  void end_point() { ends_.push_back({report_.text.size(), grid_.size(), warnings_.size()}); }

  void clear();

  struct End {
    std::size_t report, grid, warnings;
  };

  // Points laid out elsewhere (each end at or after the one before and
  // within its text), appended in one go.
  void append(const OutputView& points);
  const std::vector<End>& ends() const { return ends_; }
  OutputView bytes() const;
  std::string_view report_bytes() const { return report_.text; }
  std::string_view grid_bytes() const { return grid_; }
  std::string_view warning_bytes() const { return warnings_; }

 private:
  StringSink report_;
  std::string grid_;
  std::string warnings_;
  std::vector<End> ends_;
};

// A stretch of points' output wherever its bytes are kept (a OutputBuffer,
// a message): the three texts and each point's end in them.
struct OutputView {
  std::string_view report, grid, warnings;
  std::span<const OutputBuffer::End> ends;
};

inline OutputView OutputBuffer::bytes() const { return {report_.text, grid_, warnings_, ends_}; }

}  // namespace dk
