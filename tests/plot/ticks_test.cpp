/*
 * Checks how axis ticks are chosen and labelled. A span and a wanted number of intervals give a
 * round step, the multiples of that step inside the range become the ticks, and the step also sets
 * a label's decimals. Each test uses fixed numbers and shares no state.
 */
#include "plot/ticks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dk::plot {
namespace {

TEST(NiceStep, TableOfSpans) {
  struct Case {
    double span;
    int intervals;
    double step;
  };
  // The quotient goes up to the next 1, 2 or 5 times a power of ten: 26 / 5 = 5.2 gives 10.
  const Case cases[] = {
      {10, 5, 2},     {10, 10, 1}, {1, 5, 0.2},     {7, 5, 2},     {0.003, 5, 0.001}, {100, 10, 10},
      {2500, 5, 500}, {26, 5, 10}, {1e-7, 4, 5e-8}, {3e9, 6, 5e8}, {9.99, 5, 2},      {50, 5, 10},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(nice_step(c.span, c.intervals), c.step) << c.span << " / " << c.intervals;
  }
}

TEST(NiceStep, DegenerateSpansGiveOne) {
  EXPECT_EQ(nice_step(0, 5), 1);
  EXPECT_EQ(nice_step(-3, 5), 1);
  EXPECT_EQ(nice_step(NAN, 5), 1);
  EXPECT_EQ(nice_step(INFINITY, 5), 1);
}

TEST(NiceTicks, CoverTheRangeAtMultiplesOfTheStep) {
  const Ticks t = nice_ticks(-3.7, 12.2, 5);
  EXPECT_DOUBLE_EQ(t.step, 5);
  EXPECT_DOUBLE_EQ(t.first, 0);
  EXPECT_EQ(t.count, 3);  // 0 5 10
  const Ticks exact = nice_ticks(0, 1, 5);
  EXPECT_EQ(exact.count, 6);  // both ends included: 0 .. 1 by 0.2
  EXPECT_DOUBLE_EQ(exact.at(5), 1);
}

TEST(ReadableTicks, AtLeastThreeTicksWhereAFinerStepGivesThem) {
  // 10.2 / 5 = 2.04 would give step 5 with only 20 and 25 inside; step 2 gives 16 to 24.
  const Ticks t = readable_ticks(15.5, 25.7, 5);
  EXPECT_DOUBLE_EQ(t.step, 2);
  EXPECT_DOUBLE_EQ(t.first, 16);
  EXPECT_EQ(t.count, 5);
  EXPECT_DOUBLE_EQ(readable_ticks(0, 10, 5).step, 2);  // already enough
}

TEST(TickLabel, DigitsFollowTheStep) {
  EXPECT_EQ(tick_label(1500, 500), "1500");
  EXPECT_EQ(tick_label(0.25, 0.05), "0.25");
  // The sum leaves about 5.6e-17, which must not show.
  EXPECT_EQ(tick_label(0.2 + 0.1 - 0.3, 0.1), "0.0");
  EXPECT_EQ(tick_label(-2, 1), "-2");
}

TEST(UsableRange, OneValueIsWidened) {
  EXPECT_LT(usable_range(5, 5).lo, 5);
  EXPECT_GT(usable_range(5, 5).hi, 5);
  EXPECT_LT(usable_range(0, 0).lo, usable_range(0, 0).hi);
  EXPECT_EQ(usable_range(1, 2).lo, 1);
}

}  // namespace
}  // namespace dk::plot
