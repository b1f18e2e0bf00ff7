// The point loop seen from a consumer: every point once, chunks written in
// order and one at a time, the same floats from every engine, a failure at
// point k after exactly the points before it, and a stop request honoured.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "runs/point_loop.h"
#include "support/failures.h"

namespace dk {
namespace {

// Draws x, y and value for each datum from one generator in a fixed order, so equal n and seed
// give equal data and each Fixture holds the same 300 points.
DataSet scattered_data(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(0.0f, 100.0f), value(0.0f, 10.0f);
  DataSet d;
  for (int i = 0; i < n; ++i) {
    d.X.push_back(at(rng));
    d.Y.push_back(at(rng));
    d.VALUE.push_back(value(rng));
  }
  d.NDATA = n;
  return d;
}

// Members are initialised in declaration order, so data, vg and sp must stay above in, which is
// built from them. The grid has 30 * 40 = 1200 nodes, all within the data's 100 x 100 square.
struct Fixture {
  DataSet data = scattered_data(300, 7);
  Variogram vg = angle_setup(VariogramRecord{0.1f, 2.0f, 30.0f, 30.0f, 0.5f});
  SearchParams sp{12, 1, 3, 15.0f};  // NCLOSE, ISTAT, NMIN (1 * 1 + 2), RADIUS
  KrigingInputs in{data, vg, Extent{100.0f, 100.0f}, sp};
  Targets grid = Targets::grid(GridRecord{30, 40, 100.0f, 100.0f, 2.5f, 2.5f});
};

// Keeps what reaches write_chunk, checking the loop's promises on the way.
class Recorder : public PointConsumer {
 public:
  std::int64_t fail_at = -1;  // point() raises a failure here
  std::int64_t stop_at = -1;  // point() requests the stop here
  std::atomic<bool>* stop = nullptr;
  std::int64_t write_fails_at_chunk = -1;
  std::int64_t origin = 0;  // the first point asked for

  std::vector<PointResult> delivered;  // in the order written
  std::vector<ChunkSpan> spans;

  // Must come before the first begin_chunk, which indexes per_slot_. The outer vector then keeps
  // its size, so calls for different slots touch different vectors and need no lock.
  void slots(std::size_t count) override { per_slot_.assign(count, {}); }
  void begin_chunk(std::size_t slot, std::int64_t first) override {
    per_slot_[slot].clear();
    EXPECT_GE(first, 0);
  }
  void point(std::size_t slot, const PointResult& r) override {
    // The point is still kept below, so the one that asks for the stop can be among those
    // delivered. A test that sets stop_at must set stop too.
    if (r.point == stop_at) stop->store(true);
    // Leaves before the push, so the failing point never enters the slot and a chunk cut short by
    // it holds only earlier points.
    if (r.point == fail_at) fail_refuse("planted failure");
    per_slot_[slot].push_back(r);
  }
  void write_chunk(std::size_t slot, const ChunkSpan& span) override {
    // exchange returns the previous value: true means another write_chunk call has not yet cleared
    // the flag.
    EXPECT_FALSE(writing_.exchange(true)) << "two chunks written at once";
    // The count delivered so far fixes where this chunk must start: with origin 100 and 64 points
    // delivered, first must be 164.
    EXPECT_EQ(span.first, origin + static_cast<std::int64_t>(delivered.size()));
    const std::vector<PointResult>& got = per_slot_[slot];
    EXPECT_EQ(static_cast<std::int64_t>(got.size()), span.end - span.first);
    for (const PointResult& r : got) delivered.push_back(r);
    spans.push_back(span);
    writing_ = false;
    // Counted after the push, so a failure at chunk 2 leaves three spans recorded and that chunk's
    // points already in delivered.
    if (static_cast<std::int64_t>(spans.size()) - 1 == write_fails_at_chunk)
      throw std::runtime_error("chunk writing failed");
  }

 private:
  std::vector<std::vector<PointResult>> per_slot_;
  std::atomic<bool> writing_{false};
};

EngineSettings plain_engine() { return EngineSettings{true, 0}; }
EngineSettings threads(int n) { return EngineSettings{false, n}; }

// Compares bits, unlike ==: 0.0f and -0.0f differ, and a NaN matches a NaN of the same bits.
bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A failed ASSERT leaves only this helper, not the calling test; checking the size first keeps the
// indexing below in range.
void expect_in_order(const Recorder& r, std::int64_t count) {
  ASSERT_EQ(static_cast<std::int64_t>(r.delivered.size()), count);
  for (std::int64_t k = 0; k < count; ++k)
    ASSERT_EQ(r.delivered[static_cast<std::size_t>(k)].point, k);
}

TEST(PointLoop, EveryPointOnceInOrderWithThePlainEnginesFloats) {
  Fixture f;
  const Targets cv = Targets::data(f.data);
  for (const Targets* targets : {&std::as_const(f.grid), &cv}) {
    Recorder reference;
    EXPECT_EQ(run_points(f.in, plain_engine(), *targets, reference), RunEnd::Finished);
    expect_in_order(reference, targets->count());
    int estimated = 0;
    for (const PointResult& p : reference.delivered)
      estimated += p.outcome == PointOutcome::Estimated;
    // Keeps the comparison from being empty: more than 600 of the 1200 nodes, and more than 150 of
    // the 300 data, must have an estimate.
    EXPECT_GT(estimated, targets->count() / 2);
    for (int n : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(n) + " threads");
      Recorder fast;
      EXPECT_EQ(run_points(f.in, threads(n), *targets, fast), RunEnd::Finished);
      expect_in_order(fast, targets->count());
      for (std::size_t k = 0; k < fast.delivered.size(); ++k) {
        const PointResult &a = fast.delivered[k], &b = reference.delivered[k];
        ASSERT_EQ(a.outcome, b.outcome) << "point " << k;
        EXPECT_TRUE(same_float(a.target.x, b.target.x) && same_float(a.target.y, b.target.y));
        if (a.outcome == PointOutcome::Estimated) {
          EXPECT_TRUE(same_float(a.estimate.ESTIMATE, b.estimate.ESTIMATE) &&
                      same_float(a.estimate.variance, b.estimate.variance))
              << "point " << k;
        }
      }
    }
  }
}

TEST(PointLoop, StretchesOfTheTargetsOnOneEngine) {
  Fixture f;
  Recorder whole;
  run_points(f.in, threads(4), f.grid, whole);
  // One engine serves all three stretches, so state carried from one run into the next would show
  // up against the whole run's floats.
  PointEngine engine(f.in, threads(4));
  std::vector<PointResult> joined;
  for (std::int64_t first : {0, 100, 700}) {
    // Ends are exclusive: [0, 100), [100, 700), then 700 with -1, which must run to the last node
    // for joined to reach 1200.
    const std::int64_t end = first == 700 ? -1 : (first == 0 ? 100 : 700);
    Recorder r;
    r.origin = first;
    EXPECT_EQ(engine.run(f.grid, r, nullptr, first, end), RunEnd::Finished);
    joined.insert(joined.end(), r.delivered.begin(), r.delivered.end());
  }
  ASSERT_EQ(joined.size(), whole.delivered.size());
  for (std::size_t k = 0; k < joined.size(); ++k) {
    ASSERT_EQ(joined[k].point, static_cast<std::int64_t>(k));
    EXPECT_TRUE(same_float(joined[k].estimate.ESTIMATE, whole.delivered[k].estimate.ESTIMATE));
  }
}

TEST(PointLoop, FailureAtPointKComesAfterExactlyThePointsBeforeIt) {
  Fixture f;
  const std::int64_t last = f.grid.count() - 1;
  for (const EngineSettings& engine : {plain_engine(), threads(1), threads(4)}) {
    for (std::int64_t k :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{37}, std::int64_t{600}, last}) {
      SCOPED_TRACE("failure at point " + std::to_string(k) + ", " +
                   std::to_string(engine.plain ? 0 : engine.threads) + " threads");
      Recorder r;
      r.fail_at = k;
      const std::optional<RunFailure> failure =
          test::failure_of([&] { run_points(f.in, engine, f.grid, r); });
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->point, k);
      EXPECT_EQ(failure->message, "planted failure");
      expect_in_order(r, k);
      // At k = 0 nothing is delivered, yet a span must still be written, with first and end both 0
      // and complete false.
      ASSERT_FALSE(r.spans.empty());
      EXPECT_FALSE(r.spans.back().complete);
      EXPECT_EQ(r.spans.back().end, k);
      for (std::size_t s = 0; s + 1 < r.spans.size(); ++s) EXPECT_TRUE(r.spans[s].complete);
    }
  }
}

TEST(PointLoop, FailedChunkWritingEndsTheRunThere) {
  Fixture f;
  for (const EngineSettings& engine : {plain_engine(), threads(4)}) {
    Recorder r;
    r.write_fails_at_chunk = 2;
    EXPECT_THROW(run_points(f.in, engine, f.grid, r), std::runtime_error);
    // The throwing chunk is the third recorded; a fourth span would mean that writing went on
    // after the failure.
    EXPECT_EQ(r.spans.size(), 3u);
  }
}

TEST(PointLoop, StopRequestEndsTheRunAfterAPrefixOfThePoints) {
  Fixture f;
  for (const EngineSettings& engine : {plain_engine(), threads(1), threads(4)}) {
    std::atomic<bool> stop{false};
    Recorder r;
    r.stop = &stop;
    r.stop_at = 100;
    EXPECT_EQ(run_points(f.in, engine, f.grid, r, &stop), RunEnd::Stopped);
    // Passing the recorder's own size leaves the order to check: points 0 to n - 1 without a gap,
    // whatever n the run had reached.
    expect_in_order(r, static_cast<std::int64_t>(r.delivered.size()));
    EXPECT_LT(static_cast<std::int64_t>(r.delivered.size()), f.grid.count());

    Recorder none;  // requested before the run: nothing at all
    EXPECT_EQ(run_points(f.in, engine, f.grid, none, &stop), RunEnd::Stopped);
    EXPECT_TRUE(none.delivered.empty());
  }
}

TEST(PointLoop, StopRequestFromAnotherThreadEndsALongRunSoon) {
  Fixture f;
  // About 10^7 nodes: minutes of work on any machine.
  const Targets big = Targets::grid(GridRecord{3000, 3000, 100.0f, 100.0f, 0.033f, 0.033f});
  for (const EngineSettings& engine : {plain_engine(), threads(4)}) {
    std::atomic<bool> stop{false};
    Recorder r;
    std::thread requester([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_points(f.in, engine, big, r, &stop), RunEnd::Stopped);
    // Taken before the join, so it measures run_points alone. The join must precede the end of the
    // loop body, since destroying a joinable std::thread calls std::terminate.
    const auto took = std::chrono::steady_clock::now() - start;
    requester.join();
    expect_in_order(r, static_cast<std::int64_t>(r.delivered.size()));
    // Far below the run's own time; generous for sanitized builds.
    EXPECT_LT(took, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace dk
