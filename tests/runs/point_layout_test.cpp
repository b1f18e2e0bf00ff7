// A grid node's line and record are the same bytes whether its row's and
// column's fields come from the run's shared texts or are worked out for
// the node alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "report/layouts.h"
#include "runs/point_layout.h"

namespace dk {
namespace {

struct NodeBytes {
  std::string report, grid;
};

NodeBytes formatted(const GridPointLayout& format, const Targets& targets, std::int64_t k,
                    Estimate e) {
  std::int32_t excluded;
  const PointResult r{k, targets.point(k, excluded), PointOutcome::Estimated, e};
  OutputBuffer out;
  format.put(r, out);
  return {std::string(out.report_bytes()), std::string(out.grid_bytes())};
}

NodeBytes apart(const Targets& targets, std::int64_t k, Estimate e) {
  std::int32_t excluded;
  const Point p = targets.point(k, excluded);
  StringSink sink;
  Report report = Report::continuing(sink);
  std::string grid;
  write_grid_line(report, targets.row(k), targets.column(k), p.y, p.x, e.ESTIMATE, e.variance);
  append_grid_record(grid, targets.row(k), targets.column(k), p.y, p.x, e.ESTIMATE, e.variance);
  return {sink.text, grid};
}

// Rows past the shared ones (there are 2^14), and the last column.
TEST(GridPointLayout, SharedFieldsGiveTheNodesOwnBytes) {
  const GridRecord rec{20000, 7, 1.0e6f, -3.5f, 0.37f, 123.456f};
  const Targets targets = Targets::grid(rec);
  const GridPointLayout format(targets);
  for (const std::int64_t row : {1, 2, 9999, 16384, 16385, 20000})
    for (const std::int64_t col : {1, 4, 7}) {
      const std::int64_t k = (row - 1) * 7 + (col - 1);
      const Estimate e{static_cast<float>(row) * -0.125f, 1.0f / static_cast<float>(col)};
      const NodeBytes got = formatted(format, targets, k, e), want = apart(targets, k, e);
      EXPECT_EQ(got.report, want.report) << row << " " << col;
      EXPECT_EQ(got.grid, want.grid) << row << " " << col;
    }
}

// Coordinates that overflow from some row on: the format is still set up
// (the nodes there fail before they are printed), and the rows before print
// as their own.
TEST(GridPointLayout, RowsWhoseCoordinateOverflowsLeaveTheOthersAlone) {
  const GridRecord rec{50, 3, -3.0e38f, 1.0f, 1.0e37f, 0.5f};  // rows 5 on overflow
  const Targets targets = Targets::grid(rec);
  const GridPointLayout format(targets);
  std::int32_t excluded;
  EXPECT_THROW(targets.point(49 * 3, excluded), RunFailure);
  const Estimate e{2.5f, 0.75f};
  for (const std::int64_t k : {0, 1, 5}) {
    const NodeBytes got = formatted(format, targets, k, e), want = apart(targets, k, e);
    EXPECT_EQ(got.report, want.report) << k;
    EXPECT_EQ(got.grid, want.grid) << k;
  }
}

}  // namespace
}  // namespace dk
