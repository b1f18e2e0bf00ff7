/*
 * Tests the layer between a caller's raw arguments and a run: number texts, argument checks that
 * throw BadArgument, run_polled, and the report and kind of a failure. The argument tests probe
 * both sides of a limit, so a shifted bound shows up. The run_polled tests pass small lambdas as
 * the run and the poll, which talk only through the stop flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "binding/arguments.h"
#include "binding/failure_kind.h"
#include "binding/polled_run.h"

namespace dk::binding {
namespace {

TEST(NumberText, ReadsBackAndShowsWholeNumbersAsSuch) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{-1.0, "-1.0"},
               {1e40, "1e+40"},
               {0.5, "0.5"},
               {std::numeric_limits<double>::infinity(), "inf"},
               {-std::numeric_limits<double>::infinity(), "-inf"},
               {std::numeric_limits<double>::quiet_NaN(), "nan"}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.v), c.text);
}

TEST(CheckedArguments, RefuseNamingTheArgument) {
  // 1e40 is finite as a double but beyond the float range, so it is refused like infinity; 0.1
  // merely loses digits and is accepted as 0.1f.
  EXPECT_THROW(checked_float("ratio", std::numeric_limits<double>::infinity()), BadArgument);
  EXPECT_THROW(checked_float("range", 1e40), BadArgument);
  EXPECT_EQ(checked_float("sill", 0.1), 0.1f);
  try {
    checked_element("x", 3, std::numeric_limits<double>::quiet_NaN());
    FAIL();
  } catch (const BadArgument& e) {
    EXPECT_STREQ(e.what(), "x[3] is NaN");
  }
  // 2^32 cut to 32 bits would be 0, so the check has to come before the narrowing.
  EXPECT_THROW(checked_int32("nrow", std::int64_t{1} << 32), BadArgument);
  EXPECT_THROW(checked_data({1, 2}, {1}, {1, 2}, "x, y and value"), BadArgument);
  EXPECT_EQ(checked_data({1, 2}, {3, 4}, {5, 6}, "x, y and value").NDATA, 2);
}

TEST(CheckedSearch, AsTheProgramDerivesIt) {
  // 39 is what the program makes of any NCLOSE with drift order 6; 40 is not.
  EXPECT_EQ(checked_search(39, 50.0, 6).NCLOSE, 39);
  EXPECT_EQ(checked_search(16, 50.0, 1).NCLOSE, 16);
  EXPECT_THROW(checked_search(40, 50.0, 6), BadArgument);
  EXPECT_THROW(checked_search(31, 50.0, 0), BadArgument);
  EXPECT_THROW(checked_search(0, 50.0, 0), BadArgument);
  EXPECT_THROW(checked_search(16, -1.0, 0), BadArgument);
  // Thread counts are treated unevenly: zero is refused, while too many are lowered to 4096.
  EXPECT_THROW(checked_threads(0), BadArgument);
  EXPECT_EQ(checked_threads(100000), 4096);
}

TEST(PolledRun, APollThatSaysStopEndsTheRunAndItsThread) {
  int polls = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // The run spins until the flag is set, so it can return only after run_polled has acted on the
  // poll's third answer. A fourth poll would answer false and raise the count.
  const PolledEnd end = run_polled(
      [](const std::atomic<bool>* stop) {
        while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return RunEnd::Stopped;
      },
      [&] { return ++polls == 3; });
  EXPECT_TRUE(end.interrupted);
  EXPECT_EQ(end.end, RunEnd::Stopped);
  EXPECT_EQ(polls, 3);  // never polled again once it said stop
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(PolledRun, TheRunsFailureComesBackOnTheCallingThread) {
  // An exception that left the run's own thread would end the process, so it has to be carried
  // over and thrown again here.
  EXPECT_THROW(run_polled([](const std::atomic<bool>*) -> RunEnd { throw std::runtime_error("x"); },
                          [] { return false; }),
               std::runtime_error);
  const PolledEnd end =
      run_polled([](const std::atomic<bool>*) { return RunEnd::Finished; }, [] { return false; });
  EXPECT_FALSE(end.interrupted);
  EXPECT_EQ(end.end, RunEnd::Finished);
}

TEST(FailureMessage, TheReportsLinesJoined) {
  EXPECT_EQ(
      failure_message("\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n"),
      "run-time error M6103: MATH\n- floating-point error: divide by 0");
  RunFailure f;
  f.kind = RunFailure::Kind::Fp;
  f.fp = FpFault::Overflow;
  EXPECT_EQ(failure_kind(f), FailureKind::FloatOverflow);
  // fp still says Overflow, yet the answer changes: kind decides first, and fp counts only for
  // Kind::Fp.
  f.kind = RunFailure::Kind::Refusal;
  EXPECT_EQ(failure_kind(f), FailureKind::Other);
}

}  // namespace
}  // namespace dk::binding
