// A point's output can be moved and copied like any value: the records it
// formats always land in its own buffer.
#include <gtest/gtest.h>

#include <vector>

#include "runs/output_buffer.h"

namespace dk {
namespace {

void one_point(OutputBuffer& out, const char* line) {
  Report report = out.report();
  report.record(line);
  out.warn("w\r\n");
  out.end_point();
}

TEST(OutputBuffer, KeepsItsRecordsWhenMovedOrCopied) {
  std::vector<OutputBuffer> slots(1);
  one_point(slots[0], " first");
  slots.reserve(64);  // moves the element to new storage
  one_point(slots[0], " second");
  const OutputBuffer copy = slots[0];
  slots.clear();
  // Continuing records: each starts with its line end.
  EXPECT_EQ(copy.report_bytes(), "\r\nfirst\r\nsecond");
  EXPECT_EQ(copy.warning_bytes(), "w\r\nw\r\n");
  ASSERT_EQ(copy.ends().size(), 2u);
  EXPECT_EQ(copy.ends()[0].report, 7u);
}

// Appending another output keeps each point's bytes and moves its ends by
// what was there before; bytes after the last end belong to no point.
TEST(OutputBuffer, AppendsAnotherOutputPointByPoint) {
  OutputBuffer a, b;
  one_point(a, " first");
  one_point(b, " second");
  one_point(b, " third");
  a.append(b.bytes());
  EXPECT_EQ(a.report_bytes(), "\r\nfirst\r\nsecond\r\nthird");
  ASSERT_EQ(a.ends().size(), 3u);
  EXPECT_EQ(a.ends()[1].report, 15u);
  EXPECT_EQ(a.ends()[2].report, 22u);
  EXPECT_EQ(a.ends()[2].warnings, 9u);

  const std::vector<OutputBuffer::End> one{{3, 0, 1}};
  OutputBuffer c;
  c.append({"abcdef", "", "xyz", one});
  EXPECT_EQ(c.report_bytes(), "abc");
  EXPECT_EQ(c.warning_bytes(), "x");
  c.append({"zzz", "", "", {}});
  EXPECT_EQ(c.report_bytes(), "abc");
}

}  // namespace
}  // namespace dk
