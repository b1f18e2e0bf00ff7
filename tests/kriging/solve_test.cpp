#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "base/failure.h"
#include "kriging/solve.h"
#include "support/bits.h"
#include "support/failures.h"

namespace dk {
namespace {

// A system in the solver's storage: rows given as in writing, A(i, j) at
// (i - 1) + 50 (j - 1).
struct System {
  std::array<float, kLd * kMaxUnknowns> A{};
  std::array<float, kMaxUnknowns> b{};
  std::array<float, kMaxUnknowns> s{};
  std::int32_t n = 0;

  System(std::vector<std::vector<float>> rows, std::vector<float> rhs)
      : n(static_cast<std::int32_t>(rows.size())) {
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j) A[i + kLd * j] = rows[i][j];
      b[i] = rhs[i];
    }
    s.fill(-7.0f);  // sentinel: nothing beyond n may be written
  }
};

using test::bits;

TEST(Solve, ExactCasesAndPivotChoice) {
  struct Case {
    const char* what;
    System sys;
    std::vector<float> s;
    std::vector<std::int32_t> pivots;  // p(1..n)
  };
  const Case cases[] = {
      {"n = 1", System({{4}}, {3}), {0.75f}, {1}},
      {"identity",
       System({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.1f, -2.5f, 3e7f}),
       {0.1f, -2.5f, 3e7f},
       {1, 2, 3}},
      // Column 1 takes row 2, column 2 row 1; nothing is exchanged.
      {"zero in the first position", System({{0, 2}, {3, 0}}, {4, 9}), {3, 2}, {2, 1}},
      // Equal magnitudes: the lower row keeps the pivot.
      {"equal magnitudes", System({{1, 1}, {-1, 1}}, {2, 0}), {1, 1}, {1, 2}},
      // Chosen by magnitude, divided by the signed value.
      {"negative pivot", System({{1, 1}, {-2, 0}}, {4, -2}), {1, 3}, {2, 1}},
  };
  for (const Case& c : cases) {
    System sys = c.sys;
    const System before = sys;
    Solver ws;
    ASSERT_TRUE(SOLVE(ws, sys.A.data(), sys.b.data(), sys.s.data(), sys.n)) << c.what;
    for (std::int32_t k = 0; k < sys.n; ++k) {
      EXPECT_EQ(bits(sys.s[k]), bits(c.s[k])) << c.what << ", s(" << k + 1 << ")";
      EXPECT_EQ(ws.p[k + 1], c.pivots[k]) << c.what << ", p(" << k + 1 << ")";
    }
    EXPECT_EQ(sys.s[sys.n], -7.0f) << c.what;
    EXPECT_EQ(sys.A, before.A) << c.what;
    EXPECT_EQ(sys.b, before.b) << c.what;
  }
}

TEST(Solve, EqualMagnitudesReduceTheSecondRowAsExpected) {
  System sys({{1, 1}, {-1, 1}}, {2, 0});
  Solver ws;
  ASSERT_TRUE(SOLVE(ws, sys.A.data(), sys.b.data(), sys.s.data(), 2));
  // Row 2 after column 1 with multiplier 1: (-1, 2 | 2); column 2 leaves
  // its own row alone.
  EXPECT_EQ(ws.G[1 + kGLd * 1], 2.0f);
  EXPECT_EQ(ws.G[1 + kGLd * 2], 2.0f);
}

TEST(Solve, SuccessiveCallsWithDifferentOrders) {
  const System big({{4, -1, 0.5f, 2}, {-1, 5, 1, 0.25f}, {0.5f, 1, 3, -1}, {2, 0.25f, -1, 6}},
                   {1, -2, 0.3f, 7});
  const System small({{0.1f, 3}, {2, -0.7f}}, {1.1f, 0.9f});
  const System* order[] = {&big, &small, &big, &small};
  Solver shared;
  for (const System* sys : order) {
    System a = *sys, fresh = *sys;
    Solver ws;
    ASSERT_TRUE(SOLVE(shared, a.A.data(), a.b.data(), a.s.data(), a.n));
    ASSERT_TRUE(SOLVE(ws, fresh.A.data(), fresh.b.data(), fresh.s.data(), fresh.n));
    for (std::int32_t k = 0; k < a.n; ++k) EXPECT_EQ(bits(a.s[k]), bits(fresh.s[k]));
  }
}

TEST(Solve, SingularSystemFindsNoPivot) {
  System sys({{1, 2, 0}, {2, 4, 0}, {0, 0, 1}}, {3, 6, 1});
  Solver ws;
  EXPECT_FALSE(SOLVE(ws, sys.A.data(), sys.b.data(), sys.s.data(), sys.n));
  System zero({{0}}, {1});
  EXPECT_FALSE(SOLVE(ws, zero.A.data(), zero.b.data(), zero.s.data(), 1));
}

TEST(Solve, OverflowEndsTheRun) {
  // The quotient 3e38 / 1e-30 fits the extended format but not a float.
  System big({{1e-30f}}, {3e38f});
  Solver ws;
  const auto f = test::failure_of([&] { SOLVE(ws, big.A.data(), big.b.data(), big.s.data(), 1); });
  ASSERT_TRUE(f) << "no failure";
  EXPECT_EQ(f->kind, RunFailure::Kind::Fp);
  EXPECT_EQ(f->report(), "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n");
  EXPECT_EQ(f->exit_status(), 132);
}

}  // namespace
}  // namespace dk
