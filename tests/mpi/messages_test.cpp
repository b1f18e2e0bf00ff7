// A block's result goes between ranks as bytes and comes back whole, also
// when it is decoded into a result that held a larger block before.
#include <gtest/gtest.h>

#include <string>

#include "mpi/messages.h"

namespace dk::mpi {
namespace {

// Adds one complete point to the block. end_point() comes last because it closes the point, fixing
// where its report, record and warning end. The leading blank of the line turns into CR LF in the
// report, so " x" takes 3 bytes.
void add_point(BlockResult& r, const char* line, const char* record, const char* warning) {
  Report report = r.output.report();
  report.record(line);
  r.output.grid() += record;
  if (*warning) r.output.warn(warning);
  r.output.end_point();
}

// The large block is decoded first, with three points, warnings and a failure, so anything the
// second decoding fails to reset shows up in the small one.
TEST(Messages, BlockResultsTravelWholeIntoReusedBuffers) {
  BlockResult big;
  big.first = 0;
  big.end = 3;
  for (int i = 0; i < 3; ++i) add_point(big, " a long line of a point", "record ", "warned\n");
  big.ERROR = big.VAR = big.JNIFE = {1.5f, 2.5f, 3.5f};
  RunFailure f;
  f.kind = RunFailure::Kind::Refusal;
  f.message = "refused";
  f.point = 3;
  big.failure = f;

  BlockResult small;
  small.first = 4096;
  small.end = 4097;
  add_point(small, " x", "r", "");
  small.ERROR = small.VAR = small.JNIFE = {7.0f};

  ArrivedResult into;
  std::string bytes;
  encode(big, bytes);
  into.message.bytes = bytes;
  decode_result(into);
  EXPECT_EQ(into.points().report, big.output.report_bytes());
  EXPECT_EQ(into.points().warnings, big.output.warning_bytes());
  ASSERT_TRUE(into.result.failure);
  EXPECT_EQ(into.result.failure->report(), f.report());
  // Compared separately from the report text, so the point number must travel as a field of its
  // own.
  EXPECT_EQ(into.result.failure->point, 3);

  encode(small, bytes);
  // The buffer still held the longer message, so equality with a fresh encoding shows that no old
  // bytes remain.
  EXPECT_EQ(bytes, encode(small));
  into.message.bytes = bytes;
  decode_result(into);
  const BlockResult& r = into.result;
  EXPECT_EQ(r.first, 4096);
  EXPECT_EQ(r.end, 4097);
  EXPECT_FALSE(r.failure);
  const OutputView points = into.points();
  EXPECT_EQ(points.report, "\r\nx");
  EXPECT_EQ(points.grid, "r");
  EXPECT_EQ(points.warnings, "");
  ASSERT_EQ(points.ends.size(), 1u);
  EXPECT_EQ(points.ends[0].report, 3u);
  EXPECT_EQ(r.ERROR, std::vector<float>{7.0f});
  EXPECT_EQ(r.JNIFE, std::vector<float>{7.0f});

  // Computed on rank 0 itself: written from the result's own output.
  ArrivedResult mine;
  // No message is filled in here, so points() has to fall back on the result's own output.
  mine.result = small;
  EXPECT_EQ(mine.points().report, "\r\nx");
}

TEST(Messages, KeptRecordsTravelAsTheirEndsOnly) {
  BlockResult r;
  r.first = 8192;
  r.end = 8194;
  add_point(r, " a", "first record ", "");
  add_point(r, " b", "second", "");
  // Cleared only after both points are closed, so their ends still tell the record lengths: 13 + 6
  // = 19 bytes, which records_size() must report although the grid text arrives empty.
  r.output.grid().clear();  // kept by the rank that computed them
  r.records_kept = true;

  ArrivedResult into;
  into.message.bytes = encode(r);
  decode_result(into);
  EXPECT_TRUE(into.result.records_kept);
  EXPECT_EQ(into.records_size(), 19u);
  EXPECT_EQ(into.points().grid, "");
  EXPECT_EQ(into.points().report, "\r\na\r\nb");

  // Without a message the size comes from the local output, the 3 bytes of "rec".
  ArrivedResult mine;
  add_point(mine.result, " c", "rec", "");
  EXPECT_EQ(mine.records_size(), 3u);
}

}  // namespace
}  // namespace dk::mpi
