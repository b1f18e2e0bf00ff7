#include <gtest/gtest.h>

#include "base/failure.h"
#include "runs/cross_validation.h"
#include "runs/grid_run.h"
#include "support/failures.h"

namespace dk {
namespace {

TEST(CvSummary, DatumNotEstimatedCountsAsZeros) {
  // Data 1..3 estimated with errors 1, -1, 2; datum 4 not estimated.
  JackknifeTable t(4);
  t.ERROR = {1.0f, -1.0f, 2.0f, 0.0f};
  t.VAR = {0.5f, 0.25f, 2.0f, 0.0f};
  t.JNIFE = {2.0f, 4.0f, 2.0f, 0.0f};
  const CvSummary s = summarize(t, 4);
  EXPECT_EQ(s.ME, 0.5f);         // not 2/3
  EXPECT_EQ(s.MSE, 1.5f);        // (1 + 1 + 4) / 4
  EXPECT_EQ(s.MV, 0.6875f);      // 2.75 / 4
  EXPECT_EQ(s.VE, 5.0f / 3.0f);  // (0.25 + 2.25 + 2.25 + 0.25) / 3
  EXPECT_EQ(s.MJ, 2.0f);
  EXPECT_EQ(s.VJ, 8.0f / 3.0f);  // (0 + 4 + 0 + 4) / 3
}

TEST(CvSummary, SumsAreRoundedToFloatAfterEveryAddition) {
  // 2^24 + 1 + 1: rounded after each addition the ones are lost; an
  // extended accumulator would keep them.
  JackknifeTable t(3);
  t.ERROR = {16777216.0f, 1.0f, 1.0f};
  const CvSummary s = summarize(t, 3);
  EXPECT_EQ(s.ME, to_float(ext(16777216) / 3));
}

TEST(CvSummary, FewerThanTwoDataIsAnInvalidOperation) {
  for (std::int32_t n : {0, 1}) {
    JackknifeTable t(n);
    const auto f = test::failure_of([&] { summarize(t, n); });
    ASSERT_TRUE(f) << "NDATA = " << n << " must fail";
    EXPECT_EQ(f->kind, RunFailure::Kind::Fp);
    EXPECT_EQ(f->exit_status(), 129);
    EXPECT_EQ(f->report(), "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n");
  }
}

TEST(GridGeometry, NodesAreCellCentresFromTheTopRow) {
  struct Case {
    GridRecord g;
    float xstart, ystart;
    std::vector<float> xs, ys;
  };
  const Case cases[] = {
      {{1, 1, 20.0f, 10.0f, 2.0f, 2.0f}, 7.0f, 21.0f, {9.0f}, {19.0f}},
      {{2, 3, 100.0f, 30.0f, 10.0f, 10.0f}, -5.0f, 105.0f, {5.0f, 15.0f, 25.0f}, {95.0f, 85.0f}},
      // Negative steps: columns run to the left, rows upward.
      {{2, 2, 0.0f, 0.0f, -10.0f, -10.0f}, 25.0f, -5.0f, {15.0f, 5.0f}, {5.0f, 15.0f}},
  };
  for (const Case& c : cases) {
    const GridGeometry geo(c.g);
    EXPECT_EQ(geo.XSTART, c.xstart);
    EXPECT_EQ(geo.YSTART, c.ystart);
    for (std::size_t k = 0; k < c.xs.size(); ++k)
      EXPECT_EQ(geo.xnode(static_cast<std::int32_t>(k + 1)), c.xs[k]);
    for (std::size_t k = 0; k < c.ys.size(); ++k)
      EXPECT_EQ(geo.ynode(static_cast<std::int32_t>(k + 1)), c.ys[k]);
  }
}

TEST(GridGeometry, CoordinatesAreComputedAfreshNotAccumulated) {
  // 0.1 is not a float: adding DX node after node drifts, COL * DX does not.
  // The exact values here fit a double (XSTART and COL * DX need at most 35
  // bits, and their sum about 45), so each float below is the exact value
  // rounded once.
  const float dx = 0.1f;
  const GridGeometry geo(GridRecord{1, 1000, 0.0f, 100.0f, dx, dx});
  const float xstart = static_cast<float>(100.0 - 1000.0 * dx - 0.5 * dx);
  EXPECT_EQ(geo.XSTART, xstart);
  float accumulated = xstart;
  for (int col = 1; col <= 1000; ++col) {
    accumulated += dx;
    ASSERT_EQ(geo.xnode(col), static_cast<float>(xstart + col * static_cast<double>(dx))) << col;
  }
  EXPECT_NE(geo.xnode(1000), accumulated);
}

}  // namespace
}  // namespace dk
