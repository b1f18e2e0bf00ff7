// GRID.OUT's offset writer without MPI: blocks placed at their offsets by
// the ranks that hold them, answered in any order, the lines of each only
// once it is on file, and after a failed write the file cut back to what
// reached it in order and written one block at a time from there.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "mpi/offset_writer.h"

namespace dk::mpi {
namespace {

constexpr std::int64_t kPoints = 10;  // points to a block

// A file that holds `room` bytes at most, and the placements asked.
class FakeFile final : public OffsetWriter::Ports {
 public:
  std::string file;
  std::uint64_t room = UINT64_MAX;
  std::deque<std::pair<int, Placement>> asked;
  std::vector<std::uint64_t> cuts;

  void place(int rank, const Placement& p) override { asked.emplace_back(rank, p); }
  int write_at(std::uint64_t offset, std::string_view bytes, std::size_t* written) override {
    std::size_t n = 0;
    if (offset < room)
      n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), room - offset));
    if (file.size() < offset + n) file.resize(offset + n, '\0');
    file.replace(offset, n, bytes.substr(0, n));
    *written = n;
    return n < bytes.size() ? ENOSPC : 0;
  }
  void cut_to(std::uint64_t size) override {
    cuts.push_back(size);
    if (file.size() > size) file.resize(size);
  }
};

// A block's records: `n` bytes of its letter.
std::string records(std::int64_t block, std::size_t n) {
  return std::string(n, static_cast<char>('a' + block));
}

// What the rank that holds block `block`'s records answers to placement `p`.
Written answer(FakeFile& f, const Placement& p, const std::string& recs) {
  std::size_t n = 0;
  const int error = f.write_at(p.offset + p.from, std::string_view(recs).substr(p.from), &n);
  return Written{p.first, p.from + n, error};
}

// Lines go out as far as the writer lets them; the blocks whose lines went.
std::vector<std::int64_t> lines_out(OffsetWriter& w) {
  std::vector<std::int64_t> out;
  for (;;) {
    w.place();
    const OffsetWriter::Turn t = w.turn();
    if (t == OffsetWriter::Turn::kWait) return out;
    if (t == OffsetWriter::Turn::kAgain) continue;
    out.push_back(w.next_write());
    w.done();
  }
}

TEST(OffsetWriter, PlacesEachBlockAtItsOffsetAndItsLinesWaitForItsRecords) {
  FakeFile f;
  OffsetWriter w(f, kPoints, true);
  const std::string r0 = records(0, 30), r1 = records(1, 20), r2 = records(2, 25);
  // Blocks 1 and 2 come back first, held by ranks 1 and 2; block 0 is
  // rank 0's own.
  w.arrived(1, 1, r1.size(), {}, false);
  w.arrived(2, 2, r2.size(), {}, false);
  EXPECT_TRUE(lines_out(w).empty());
  EXPECT_TRUE(f.asked.empty()) << "no offset before block 0 is back";
  w.arrived(0, 0, r0.size(), r0, false);
  EXPECT_TRUE(lines_out(w) == std::vector<std::int64_t>{0});
  ASSERT_EQ(f.asked.size(), 2u);
  EXPECT_EQ(f.asked[0].first, 1);
  EXPECT_EQ(f.asked[0].second.offset, 30u);
  EXPECT_EQ(f.asked[0].second.first, 10);
  EXPECT_EQ(f.asked[1].second.offset, 50u);
  EXPECT_EQ(f.asked[1].second.settled, 0);
  EXPECT_EQ(w.in_flight(), 2);
  // Answered out of order: block 2's lines still wait for block 1's.
  EXPECT_TRUE(w.written(2, answer(f, f.asked[1].second, r2)));
  EXPECT_TRUE(lines_out(w).empty());
  EXPECT_EQ(w.ordered_prefix(), 30u);
  EXPECT_TRUE(w.written(1, answer(f, f.asked[0].second, r1)));
  EXPECT_TRUE(lines_out(w) == (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(f.file, r0 + r1 + r2);
  EXPECT_EQ(w.ordered_prefix(), 75u);
  EXPECT_TRUE(f.cuts.empty());
  EXPECT_FALSE(w.failed());
}

TEST(OffsetWriter, AnAnswerNotAskedForIsOutOfStep) {
  FakeFile f;
  OffsetWriter w(f, kPoints, true);
  const std::string r0 = records(0, 8);
  EXPECT_FALSE(w.written(1, Written{0, 8, 0}));  // not back
  w.arrived(0, 1, r0.size(), {}, false);
  w.place();
  EXPECT_FALSE(w.written(2, Written{0, 8, 0}));  // placed with rank 1
  EXPECT_TRUE(w.written(1, answer(f, f.asked[0].second, r0)));
  EXPECT_FALSE(w.written(1, Written{0, 8, 0}));  // answered already
}

// Writes side by side fill the disk out of order: the writer waits for all
// of them, cuts the file back to what reached it in order, and writes on
// one block at a time; the first write that fails then is the one writer's
// failure, with the lines up to the point that completes its 1024-byte block.
TEST(OffsetWriter, AFailedWriteIsCutBackAndTheRestWrittenOneByOne) {
  FakeFile f;
  OffsetWriter w(f, kPoints, true);
  std::vector<std::string> r;
  for (std::int64_t b = 0; b < 4; ++b) r.push_back(records(b, 600));
  for (std::int64_t b = 0; b < 4; ++b) w.arrived(b, 1 + static_cast<int>(b % 2), 600, {}, false);
  w.place();
  ASSERT_EQ(f.asked.size(), 4u);
  // Blocks 2 and 3 reach the disk first and take the room block 1 needed.
  f.room = 2400;
  EXPECT_TRUE(w.written(1, answer(f, f.asked[2].second, r[2])));
  EXPECT_TRUE(w.written(2, answer(f, f.asked[3].second, r[3])));
  f.room = 800;
  EXPECT_TRUE(w.written(2, answer(f, f.asked[1].second, r[1])));  // 200 of 600
  EXPECT_TRUE(lines_out(w).empty()) << "block 0 is still being written";
  EXPECT_EQ(f.file.substr(0, 600), std::string(600, '\0'));
  EXPECT_TRUE(w.written(1, answer(f, f.asked[0].second, r[0])));
  f.asked.clear();
  // Block 0's lines; then block 1 failed: cut at 800, placed again alone.
  EXPECT_TRUE(lines_out(w) == std::vector<std::int64_t>{0});
  EXPECT_TRUE(f.cuts == std::vector<std::uint64_t>{800});
  EXPECT_EQ(f.file, r[0] + r[1].substr(0, 200));
  ASSERT_EQ(f.asked.size(), 1u) << "one write at a time";
  EXPECT_EQ(f.asked[0].second.from, 200u);
  EXPECT_EQ(f.asked[0].second.settled, 10);
  // Some room is made: block 1 completes, then block 2 alone fails at 1300.
  f.room = 1300;
  EXPECT_TRUE(w.written(2, answer(f, f.asked[0].second, r[1])));
  EXPECT_TRUE(lines_out(w) == std::vector<std::int64_t>{1});
  ASSERT_EQ(f.asked.size(), 2u);
  EXPECT_EQ(f.asked[1].second.offset, 1200u);
  EXPECT_EQ(f.asked[1].second.from, 0u);
  EXPECT_TRUE(w.written(1, answer(f, f.asked[1].second, r[2])));
  w.place();
  EXPECT_EQ(f.asked.size(), 2u) << "nothing placed after a failure";
  EXPECT_EQ(f.file, r[0] + r[1] + r[2].substr(0, 100));
  EXPECT_EQ(w.turn(), OffsetWriter::Turn::kLines);
  ASSERT_TRUE(w.failed());
  EXPECT_EQ(w.failed()->block_end, 2048u);
  EXPECT_EQ(w.failed()->error, ENOSPC);
  // Points of 60 bytes of records: the lines go on through block 2 and stop
  // at the point of block 3 (from 1800) whose record ends at 2048 or past.
  std::vector<OutputBuffer::End> ends;
  for (std::size_t k = 1; k <= 10; ++k) ends.push_back({0, 60 * k, 0});
  EXPECT_EQ(w.lines_before_failure(ends), std::nullopt);
  w.done();
  EXPECT_EQ(w.turn(), OffsetWriter::Turn::kLines);
  EXPECT_EQ(w.lines_before_failure(ends), std::optional<std::size_t>{5});
}

TEST(OffsetWriter, NothingAfterAFailingBlockIsPlacedAndAnEarlyEndCutsToOneWritersLength) {
  FakeFile f;
  OffsetWriter w(f, kPoints, true);
  const std::string r0 = records(0, 40), r1 = records(1, 16), r2 = records(2, 50);
  w.arrived(0, 0, r0.size(), r0, false);
  w.arrived(1, 1, r1.size(), {}, true);  // its block ends in a failure
  w.arrived(2, 2, r2.size(), {}, false);
  EXPECT_TRUE(lines_out(w) == std::vector<std::int64_t>{0});
  ASSERT_EQ(f.asked.size(), 1u) << "block 2 lies beyond the failure";
  EXPECT_TRUE(w.written(1, answer(f, f.asked[0].second, r1)));
  EXPECT_EQ(w.turn(), OffsetWriter::Turn::kLines);
  // The failure is raised while block 1's lines go out, 10 of its records'
  // bytes written by then.
  *w.lines_records() = 10;
  EXPECT_EQ(w.in_flight(), 0);
  w.cut_at_early_end();
  EXPECT_TRUE(f.cuts == std::vector<std::uint64_t>{50});
  EXPECT_EQ(f.file, r0 + r1.substr(0, 10));
}

TEST(OffsetWriter, WithoutAGridOnlyTheOrderOfTheLinesIsKept) {
  FakeFile f;
  OffsetWriter w(f, kPoints, false);
  w.arrived(1, 1, 0, {}, false);
  EXPECT_TRUE(lines_out(w).empty());
  w.arrived(0, 2, 0, {}, false);
  EXPECT_TRUE(lines_out(w) == (std::vector<std::int64_t>{0, 1}));
  EXPECT_TRUE(f.asked.empty());
  w.cut_at_early_end();
  EXPECT_TRUE(f.cuts.empty());
}

}  // namespace
}  // namespace dk::mpi
