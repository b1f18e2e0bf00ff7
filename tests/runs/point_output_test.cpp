// A point's output can be moved and copied like any value: the records it
// formats always land in its own buffer.
#include <gtest/gtest.h>

#include <vector>

#include "runs/point_output.h"

namespace dk {
namespace {

void one_point(PointOutput& out, const char* line) {
  Report report = out.report();
  report.record(line);
  out.warn("w\r\n");
  out.end_point();
}

TEST(PointOutput, KeepsItsRecordsWhenMovedOrCopied) {
  std::vector<PointOutput> slots(1);
  one_point(slots[0], " first");
  slots.reserve(64);  // moves the element to new storage
  one_point(slots[0], " second");
  const PointOutput copy = slots[0];
  slots.clear();
  // Continuing records: each starts with its line end.
  EXPECT_EQ(copy.report_bytes(), "\r\nfirst\r\nsecond");
  EXPECT_EQ(copy.warning_bytes(), "w\r\nw\r\n");
  ASSERT_EQ(copy.ends().size(), 2u);
  EXPECT_EQ(copy.ends()[0].report, 7u);
}

}  // namespace
}  // namespace dk
