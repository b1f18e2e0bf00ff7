// SOLVE (double arithmetic with an extended fallback) against the plain loop
// in extended precision: the same bits in s, in the used part of G and in the
// pivot rows, and the same failure, on systems made to meet every case the
// fast path treats apart; for every SIMD target this CPU can run.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/extended.h"
#include "base/failure.h"
#include "model/simd_targets.h"
#include "kriging/solve.h"

namespace dk {
namespace {

struct Result {
  bool solved = false;
  std::optional<std::string> failure;
  std::array<float, kMaxUnknowns> s{};
  Solver ws;
};

template <class F>
Result run(F solve, const std::array<float, kLd * kMaxUnknowns>& A,
           const std::array<float, kMaxUnknowns>& b, std::int32_t n) {
  Result r;
  try {
    r.solved = solve(r.ws, A.data(), b.data(), r.s.data(), n);
  } catch (const RunFailure& f) {
    r.failure = f.report();
  }
  return r;
}

// One value of the chosen kind.
float value(std::mt19937& rng, int kind) {
  std::uniform_int_distribution<int> small(-4, 4), expo(-60, 60);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  switch (kind) {
    case 0:  // small integers and halves: exact sums and exact midpoints
      return static_cast<float>(small(rng)) / (1 + (rng() & 1));
    case 1:  // ordinary values
      return u(rng);
    case 2:  // widely spread exponents
      return std::ldexp(u(rng), expo(rng));
    case 3: {  // near the bottom of the float range
      std::uniform_int_distribution<int> e(-150, -110);
      return std::ldexp(u(rng), e(rng));
    }
    case 4: {  // near the top: overflows
      std::uniform_int_distribution<int> e(100, 128);
      return std::ldexp(u(rng), e(rng));
    }
    default: {  // floats with few significant bits, sums of which land on midpoints
      const float m = static_cast<float>(static_cast<std::int32_t>(rng() % 4096) - 2048);
      return std::ldexp(m, static_cast<int>(rng() % 40) - 20);
    }
  }
}

TEST(SolveFast, DispatchFollowsTheTargetChosen) {
  int targets = 0;
  for_each_simd_target([&](std::int64_t target) {
    EXPECT_EQ(solve_simd_target(), target);
    ++targets;
  });
  EXPECT_GE(targets, 1);
}

TEST(SolveFast, MatchesTheExtendedLoopBitForBit) {
  for_each_simd_target([](std::int64_t) {
    std::mt19937 rng(2024);
    int compared = 0, failures = 0, singular = 0;
    for (int t = 0; t < 3000; ++t) {
      const std::int32_t n = 1 + static_cast<std::int32_t>(rng() % (t % 10 == 0 ? 50 : 24));
      const int kind = static_cast<int>(rng() % 6);
      std::array<float, kLd * kMaxUnknowns> A{};
      std::array<float, kMaxUnknowns> b{};
      for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < n; ++i)
          A[i + kLd * j] = (rng() % 8 == 0) ? 0.0f : value(rng, kind);
      for (std::int32_t i = 0; i < n; ++i) {
        b[i] = value(rng, kind);
        if (kind != 4) A[i + kLd * i] += 4.0f;  // mostly solvable
      }
      const Result fast = run(SOLVE, A, b, n);
      const Result ref = run(SOLVE_reference, A, b, n);
      ASSERT_EQ(fast.failure, ref.failure) << "case " << t;
      ASSERT_EQ(fast.solved, ref.solved) << "case " << t;
      if (ref.failure) {
        ++failures;
        continue;
      }
      if (!ref.solved) {
        ++singular;
        continue;
      }
      ++compared;
      for (std::int32_t k = 0; k < n; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]))
            << "case " << t << ", s(" << k + 1 << ")";
        ASSERT_EQ(fast.ws.p[k + 1], ref.ws.p[k + 1]) << "case " << t;
      }
      for (std::int32_t j = 0; j <= n; ++j)
        for (std::int32_t i = 0; i < n; ++i)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.ws.G[i + kGLd * j]),
                    std::bit_cast<std::uint32_t>(ref.ws.G[i + kGLd * j]))
              << "case " << t << ", G(" << i + 1 << ", " << j + 1 << ")";
    }
    EXPECT_GT(compared, 1500);
    EXPECT_GT(failures, 10);
  });
}

// Updates G(L, k) * F + G(j, k) whose exact value lies just off a float
// midpoint, by less than a double can hold: rounded through a double they
// would land on the midpoint and round to even, the wrong way.
TEST(SolveFast, SumsJustOffAMidpoint) {
  for_each_simd_target([](std::int64_t) {
    // (1 + 2^-12)(1 - 2^-12 + 2^-24) = 1 + 2^-36; (1 + 2^-16)(1 - 2^-16) = 1 - 2^-32.
    const float a[2] = {1.0f + 0x1p-12f, 1.0f + 0x1p-16f};
    const float f[2] = {1.0f - 0x1p-12f + 0x1p-24f, 1.0f - 0x1p-16f};
    std::mt19937 rng(7);
    int differ_in_double = 0;
    for (std::int32_t n = 2; n <= 50; ++n) {
      // Column 1 pivots on row 1 (2 against at most 2 - 2^-11 elsewhere) with
      // the multipliers F(j) = f; the right-hand side then gets
      // b(1) F(j) + b(j), with b(1) half a unit of b(j), times a.
      std::array<float, kLd * kMaxUnknowns> A{};
      std::array<float, kMaxUnknowns> b{};
      A[0] = 2.0f;
      const int e = static_cast<int>(rng() % 200) - 100;
      const int pick = static_cast<int>(rng() % 2);
      const float sign = (rng() & 1) ? 1.0f : -1.0f;
      b[0] = sign * std::ldexp(a[pick], e - 24);
      for (std::int32_t j = 1; j < n; ++j) {
        A[j] = -2.0f * f[pick];
        A[j + kLd * j] = 1.0f;
        // b(j): 1 or 1 + 2^-23 (odd and even last bit), scaled by 2^e
        b[j] = sign * std::ldexp(1.0f + ((rng() & 1) ? 0x1p-23f : 0.0f), e);
        const double in_double = static_cast<double>(b[0]) * f[pick] + b[j];
        const ext in_ext = static_cast<ext>(b[0]) * f[pick] + b[j];
        if (static_cast<float>(in_double) != to_float(in_ext)) ++differ_in_double;
      }
      const Result fast = run(SOLVE, A, b, n);
      const Result ref = run(SOLVE_reference, A, b, n);
      ASSERT_EQ(fast.failure, ref.failure) << "n = " << n;
      ASSERT_TRUE(ref.solved) << "n = " << n;
      ASSERT_TRUE(fast.solved) << "n = " << n;
      for (std::int32_t k = 0; k < n; ++k)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]))
            << "n = " << n << ", s(" << k + 1 << ")";
    }
    EXPECT_GT(differ_in_double, 100);  // the case is really met
  });
}

// One solver kept from call to call, as a thread keeps it, against a fresh
// reference for every call: systems that share their matrix (solved by
// carrying the new right-hand side through the kept elimination) among
// others of the same and of another order or differing from the kept one in
// a single element, non-finite right-hand sides,
// reference calls on the same storage, and the target changed in between.
// The last division, b(L) / G(L, c), gives quotients at either end of the
// float range (tiny ones, denormal or zero, and overflows) in any lane of a
// vector of unknowns, beside ordinary ones: a diagonal system, whose
// elimination leaves b and the diagonal as they are, in every order of rows.
TEST(SolveFast, UnknownsAtTheEndsOfTheFloatRange) {
  struct Case {
    const char* what;
    float a, d;  // b(i) and A(i, i) of the odd unknown
  };
  const Case cases[] = {
      {"a tiny normal quotient", 0x1p-60f, 0x1p65f},
      {"a denormal quotient", 0x1.8p-80f, 0x1.3p+70f},
      {"a quotient rounding to zero", 0x1p-100f, 0x1p+100f},
      {"a quotient at the largest float", 0x1.fffffep+60f, 0x1p-67f},
      {"an overflow", 0x1p+100f, 0x1p-40f},
  };
  for_each_simd_target([&](std::int64_t) {
    for (const Case& c : cases)
      for (const std::int32_t n : {1, 7, 19, 36, 50})
        for (std::int32_t odd = 0; odd<n; odd += n> 7 ? 5 : 1) {
          std::array<float, kLd * kMaxUnknowns> A{};
          std::array<float, kMaxUnknowns> b{};
          for (std::int32_t i = 0; i < n; ++i) {
            A[i + kLd * i] = i == odd ? c.d : 1.5f + static_cast<float>(i);
            b[i] = i == odd ? c.a : 3.0f;
          }
          const Result fast = run(SOLVE, A, b, n);
          const Result ref = run(SOLVE_reference, A, b, n);
          ASSERT_EQ(fast.failure, ref.failure) << c.what << ", n " << n << ", unknown " << odd + 1;
          ASSERT_EQ(fast.solved, ref.solved) << c.what << ", n " << n;
          if (!ref.solved) continue;
          for (std::int32_t k = 0; k < n; ++k)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]),
                      std::bit_cast<std::uint32_t>(ref.s[k]))
                << c.what << ", n " << n << ", s(" << k + 1 << ")";
        }
  });
}

// Elements that double at every step (1 on the diagonal, -1 below it, 1 in
// the last column: each step adds its pivot row to every row below), from
// sizes just under the top of the float range down to where they overflow
// only in the last steps, so that the steps known to stay clear of the top
// and the steps tested there meet at every place.
TEST(SolveFast, ElementsDoublingToTheTopOfTheFloatRange) {
  for_each_simd_target([](std::int64_t) {
    for (const std::int32_t n : {8, 19, 36, 50})
      for (int e = 127 - n; e <= 127; ++e) {
        std::array<float, kLd * kMaxUnknowns> A{};
        std::array<float, kMaxUnknowns> b{};
        const float one = std::ldexp(1.0f, e);
        for (std::int32_t i = 0; i < n; ++i) {
          for (std::int32_t j = 0; j < i; ++j) A[i + kLd * j] = -one;
          A[i + kLd * i] = one;
          A[i + kLd * (n - 1)] = one;
          b[i] = one;
        }
        const Result fast = run(SOLVE, A, b, n);
        const Result ref = run(SOLVE_reference, A, b, n);
        ASSERT_EQ(fast.failure, ref.failure) << "n " << n << ", 2^" << e;
        ASSERT_EQ(fast.solved, ref.solved) << "n " << n << ", 2^" << e;
        if (!ref.solved) continue;
        for (std::int32_t k = 0; k < n; ++k)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]))
              << "n " << n << ", 2^" << e << ", s(" << k + 1 << ")";
      }
  });
}

TEST(SolveFast, KeptEliminationGivesTheReferenceResult) {
  struct System {
    std::array<float, kLd * kMaxUnknowns> A{};
    std::int32_t n = 0;
  };
  std::mt19937 rng(99);
  auto make = [&](std::int32_t n, int kind) {
    System m;
    m.n = n;
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) m.A[i + kLd * j] = value(rng, kind);
    for (std::int32_t i = 0; i < n; ++i) m.A[i + kLd * i] += 4.0f;
    return m;
  };
  auto rhs = [&](std::int32_t n, int kind) {
    std::array<float, kMaxUnknowns> b{};
    for (std::int32_t i = 0; i < n; ++i) b[i] = value(rng, kind);
    return b;
  };
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  Solver kept;
  int calls = 0;
  for (int round = 0; round < 40; ++round) {
    const int kind = round % 3 == 0 ? 0 : round % 3 == 1 ? 5 : 1;
    const std::int32_t n = 1 + static_cast<std::int32_t>(rng() % (round % 5 == 0 ? 50 : 20));
    const System one = make(n, kind), other = make(n, kind);
    System smaller = one;
    smaller.n = n > 1 ? n - 1 : 1;
    // The kept matrix but for one element of its last column, the first
    // row's or the last row's.
    System first_row = one, last_row = one;
    first_row.A[kLd * (n - 1)] = std::nextafter(one.A[kLd * (n - 1)], INFINITY);
    last_row.A[(n - 1) + kLd * (n - 1)] = std::nextafter(one.A[(n - 1) + kLd * (n - 1)], 0.0f);
    const System* order[] = {&one,     &one, &one, &other,     &one, &one,
                             &smaller, &one, &one, &first_row, &one, &last_row};
    for (int step = 0; step < 12; ++step) {
      // A new SIMD target now and then, the kept multipliers made under another.
      hwy::SetSupportedTargetsForTest(targets[(round + step / 4) % targets.size()]);
      const System& m = *order[step];
      std::array<float, kMaxUnknowns> b = rhs(m.n, kind);
      if (step == 5) b[static_cast<std::size_t>(rng() % m.n)] = NAN;
      Result fast;
      fast.ws = kept;
      try {
        fast.solved = SOLVE(fast.ws, m.A.data(), b.data(), fast.s.data(), m.n);
      } catch (const RunFailure& f) {
        fast.failure = f.report();
      }
      kept = fast.ws;
      const Result ref = run(SOLVE_reference, m.A, b, m.n);
      ASSERT_EQ(fast.failure, ref.failure) << "round " << round << ", step " << step;
      ASSERT_EQ(fast.solved, ref.solved) << "round " << round << ", step " << step;
      if (ref.failure || !ref.solved) continue;
      for (std::int32_t k = 0; k < m.n; ++k)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]))
            << "round " << round << ", step " << step << ", s(" << k + 1 << ")";
      ++calls;
      if (step == 7) SOLVE_reference(kept, other.A.data(), b.data(), fast.s.data(), m.n);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
  EXPECT_GT(calls, 250);
}

TEST(SolveFast, NotFiniteInputsGiveTheSameResult) {
  for_each_simd_target([](std::int64_t) {
    std::array<float, kLd * kMaxUnknowns> A{};
    std::array<float, kMaxUnknowns> b{};
    A[0] = 2.0f;
    A[1] = INFINITY;
    A[kLd] = 1.0f;
    A[kLd + 1] = 3.0f;
    b[0] = 1.0f;
    b[1] = NAN;
    const Result fast = run(SOLVE, A, b, 2);
    const Result ref = run(SOLVE_reference, A, b, 2);
    EXPECT_EQ(fast.failure, ref.failure);
    EXPECT_EQ(fast.solved, ref.solved);
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]));
  });
}

// A single infinity or NaN in the last rows of a larger system, where whole
// vectors end and the rest of a column begins, in the matrix or in b.
TEST(SolveFast, NotFiniteInTheLastRowsGivesTheSameResult) {
  for_each_simd_target([](std::int64_t) {
    for (const std::int32_t n : {5, 9, 19, 31, 50}) {
      for (std::int32_t row = n - 3; row < n; ++row) {
        for (int where = 0; where < 3; ++where) {
          std::array<float, kLd * kMaxUnknowns> A{};
          std::array<float, kMaxUnknowns> b{};
          for (std::int32_t j = 0; j < n; ++j) {
            for (std::int32_t i = 0; i < n; ++i) A[i + kLd * j] = 1.0f / (1 + i + j);
            A[j + kLd * j] += 4.0f;
            b[j] = static_cast<float>(j % 7) - 3.0f;
          }
          if (where == 0) A[row + kLd * (n - 1)] = INFINITY;  // last column
          if (where == 1) A[row] = -INFINITY;                 // first column
          if (where == 2) b[row] = NAN;
          const Result fast = run(SOLVE, A, b, n);
          const Result ref = run(SOLVE_reference, A, b, n);
          ASSERT_EQ(fast.failure, ref.failure) << "n " << n << ", row " << row;
          ASSERT_EQ(fast.solved, ref.solved) << "n " << n << ", row " << row;
          for (std::int32_t k = 0; k < n; ++k)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]),
                      std::bit_cast<std::uint32_t>(ref.s[k]))
                << "n " << n << ", row " << row << ", where " << where;
        }
      }
    }
  });
}

// The column of the next step is singular once this step is done, while a
// later column of this step overflows (or none does): the overflow ends the
// run, as in step order, wherever that column lies among the step's groups.
TEST(SolveFast, SingularNextColumnCountsOnlyAfterTheStep) {
  struct Case {
    std::int32_t n;
    std::int32_t overflow;  // the column (n + 1: b) whose update overflows; 0 none
  };
  const Case cases[] = {{6, 3},   {6, 6},   {6, 7},  {19, 5}, {19, 6},
                        {19, 14}, {19, 20}, {19, 0}, {40, 41}};
  for_each_simd_target([&](std::int64_t) {
    for (const Case& t : cases) {
      std::array<float, kLd * kMaxUnknowns> A{};
      std::array<float, kMaxUnknowns> b{};
      // Column 1 pivots on row 1 with the multipliers -1/2; column 2 equals
      // it, so that step 1 leaves zeros below its first row.
      for (std::int32_t i = 0; i < t.n; ++i) {
        A[i] = A[i + kLd] = i == 0 ? 1.0f : 0.5f;
        for (std::int32_t j = 2; j < t.n; ++j) A[i + kLd * j] = i == j ? 4.0f : 0.25f;
        b[i] = 1.0f;
      }
      if (t.overflow > 0) {
        float* col = t.overflow <= t.n ? A.data() + kLd * (t.overflow - 1) : b.data();
        col[0] = 3e38f;
        for (std::int32_t i = 1; i < t.n; ++i) col[i] = -3e38f;  // 3e38 (-1/2) - 3e38
      }
      const Result fast = run(SOLVE, A, b, t.n);
      const Result ref = run(SOLVE_reference, A, b, t.n);
      ASSERT_EQ(ref.failure.has_value(), t.overflow > 0)
          << "n " << t.n << ", column " << t.overflow;
      EXPECT_FALSE(ref.solved);
      EXPECT_EQ(fast.failure, ref.failure) << "n " << t.n << ", column " << t.overflow;
      EXPECT_EQ(fast.solved, ref.solved) << "n " << t.n << ", column " << t.overflow;
    }
  });
}

// Pivot candidates of equal magnitude (either sign) in any two rows, within
// one vector of rows or in different ones: the lowest row is the pivot.
TEST(SolveFast, EqualPivotCandidatesGoToTheLowestRow) {
  for_each_simd_target([](std::int64_t) {
    std::mt19937 rng(11);
    for (const std::int32_t n : {5, 9, 19, 36, 50}) {
      for (int t = 0; t < 40; ++t) {
        // Column 1 pivots on row 1 and leaves the rest as it is (multipliers
        // -0); column 2 then holds 3 or -3 in rows r1 < r2 (both past row
        // 1) and 1 elsewhere.
        const auto r1 = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n - 2));
        const auto r2 =
            r1 + 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n - 1 - r1));
        std::array<float, kLd * kMaxUnknowns> A{};
        std::array<float, kMaxUnknowns> b{};
        A[0] = 8.0f;
        for (std::int32_t i = 0; i < n; ++i) {
          A[i + kLd] = i == r1 || i == r2 ? ((rng() & 1) ? 3.0f : -3.0f) : 1.0f;
          for (std::int32_t j = 2; j < n; ++j) A[i + kLd * j] = i == j ? 16.0f : 0.5f;
          b[i] = static_cast<float>(i % 5);
        }
        const Result fast = run(SOLVE, A, b, n);
        const Result ref = run(SOLVE_reference, A, b, n);
        ASSERT_TRUE(ref.solved);
        ASSERT_EQ(ref.ws.p[2], r1 + 1);
        ASSERT_TRUE(fast.solved) << "n " << n << ", rows " << r1 << ", " << r2;
        for (std::int32_t k = 0; k < n; ++k) {
          ASSERT_EQ(fast.ws.p[k + 1], ref.ws.p[k + 1])
              << "n " << n << ", rows " << r1 << ", " << r2;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]))
              << "n " << n << ", rows " << r1 << ", " << r2;
        }
      }
    }
  });
}

// Pivot candidates whose doubles differ but round to the same float (from
// below, from above, with a carry into the exponent, of either sign) go to
// the lowest row; a float that is smaller by a unit does not tie.
TEST(SolveFast, CandidatesRoundingToOneFloatGoToTheLowestRow) {
  struct Case {
    float base1, delta1, base2, delta2;  // rows r1 < r2 of column 2: base + delta
    bool lower;                          // r1 is the pivot
  };
  const Case cases[] = {
      {3.0f, -0x1p-30f, 3.0f, 0.0f, true}, {3.0f, 0.0f, 3.0f, 0x1p-30f, true},
      {4.0f, -0x1p-30f, 4.0f, 0.0f, true}, {-3.0f, 0x1p-30f, 3.0f, 0.0f, true},
      {-4.0f, 0x1p-30f, 4.0f, 0.0f, true}, {3.0f - 0x1p-21f, 0.0f, 3.0f, -0x1p-30f, false},
  };
  for_each_simd_target([&](std::int64_t) {
    for (const Case& t : cases)
      for (const std::int32_t n : {5, 19, 36}) {
        // Column 1 pivots on row 1 (1 against at most 2^-30) with the
        // multipliers F(r) = -A(r, 1), which step 1 adds to column 2 (whose
        // row 1 holds 1).
        const std::int32_t r1 = 2, r2 = n - 2;
        std::array<float, kLd * kMaxUnknowns> A{};
        std::array<float, kMaxUnknowns> b{};
        A[0] = 1.0f;
        A[kLd] = 1.0f;
        for (std::int32_t i = 1; i < n; ++i) {
          A[i] = i == r1 ? -t.delta1 : i == r2 ? -t.delta2 : 0.0f;
          A[i + kLd] = i == r1 ? t.base1 : i == r2 ? t.base2 : 1.0f;
          for (std::int32_t j = 2; j < n; ++j) A[i + kLd * j] = i == j ? 16.0f : 0.5f;
        }
        for (std::int32_t i = 0; i < n; ++i) b[i] = static_cast<float>(1 + i % 5);
        const Result fast = run(SOLVE, A, b, n);
        const Result ref = run(SOLVE_reference, A, b, n);
        ASSERT_TRUE(ref.solved);
        ASSERT_EQ(ref.ws.p[2], (t.lower ? r1 : r2) + 1) << "n " << n << ", case " << &t - cases;
        ASSERT_TRUE(fast.solved);
        for (std::int32_t k = 0; k < n; ++k) {
          ASSERT_EQ(fast.ws.p[k + 1], ref.ws.p[k + 1]) << "n " << n << ", case " << &t - cases;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.s[k]), std::bit_cast<std::uint32_t>(ref.s[k]))
              << "n " << n << ", case " << &t - cases;
        }
      }
  });
}

}  // namespace
}  // namespace dk
