// The reference kriging system (plain loops, extended precision) against
// the fast one on systems that fail, or hold values that are not finite, or
// have no drift: the same first failure, or the same matrix, right-hand
// side and solution bit for bit. (Ordinary systems, kept from point to
// point, are compared in ksys_reuse_test.cpp.)
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "kriging/ksys.h"
#include "support/bits.h"
#include "support/failures.h"
#include "support/models.h"

namespace dk {
namespace {

using test::bits;
using test::data_of;
using test::Datum;
using test::model;

struct Outcome {
  std::optional<RunFailure> failure;
  bool solved = false;
  KrigingSystem sys;
  KrigingSolution sol;
};

Outcome build(bool reference, const DataSet& d, const Variogram& vg, const Extent& extent,
              Point target, std::int32_t istat) {
  Outcome r;
  r.sys.reference = reference;
  NeighbourList list;
  list.NFOUND = d.NDATA;
  for (std::int32_t k = 1; k <= d.NDATA; ++k) list.CINDX[k] = k;
  r.failure =
      test::failure_of([&] { r.solved = KSYS(r.sys, d, vg, extent, list, target, istat, r.sol); });
  return r;
}

TEST(KsysReference, FailsWhereTheFastSystemFailsAndBuildsWhatItBuilds) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Datum> square{{1, 1, 1},    {3, 1, 2},    {1, 3, 3},       {3, 3, 4},
                                  {2, 0.5f, 5}, {0.5f, 2, 6}, {2.5f, 2.5f, 7}, {0, 0, 8}};
  std::vector<Datum> spread = square;  // twelve, for a cubic drift
  for (const Datum& p : {Datum{4, 0, 9}, Datum{0, 4, 10}, Datum{4, 4, 11}, Datum{1.5f, 3.5f, 12}})
    spread.push_back(p);
  std::vector<Datum> far = square;  // a difference of x beyond the float range
  far[1].x = 2e38f;
  far[2].x = -2e38f;
  std::vector<Datum> zero_first = square;  // x = 0 at the first neighbour
  std::swap(zero_first[0], zero_first[7]);
  std::vector<Datum> infinite = square;
  infinite[3].y = inf;
  const struct {
    const char* what;
    std::vector<Datum> data;
    Extent extent;
    std::int32_t istat;
    bool fails;
  } cases[] = {
      {"linear drift over XMAX 0", square, {0, 5}, 1, true},
      {"linear drift over XMAX 0 from x = 0", zero_first, {0, 5}, 1, true},
      {"a covariance overflows before the drift divides by 0", far, {0, 5}, 1, true},
      {"a covariance overflows, no drift", far, {5, 5}, 0, true},
      {"x^2 / XMAX^2 overflows after x / XMAX", square, {1e-30f, 5}, 2, true},
      {"y^2 / YMAX^2 overflows, a cubic drift", spread, {5, 1e-25f}, 3, true},
      {"an infinite coordinate", infinite, {5, 5}, 1, false},
      {"a cubic drift", spread, {5, 5}, 3, false},
      {"a drift order without conditions", square, {5, 5}, 4, false},
      {"a negative drift order", square, {5, 5}, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataSet d = data_of(c.data);
    const Variogram vg = model(0.1f, 2, 3.5f, 1.5f, 30);
    const Point target{1.7f, 2.2f};
    const Outcome fast = build(false, d, vg, c.extent, target, c.istat);
    const Outcome ref = build(true, d, vg, c.extent, target, c.istat);
    ASSERT_EQ(ref.failure.has_value(), c.fails);
    ASSERT_EQ(fast.failure.has_value(), c.fails);
    if (c.fails) {
      EXPECT_EQ(fast.failure->report(), ref.failure->report());
      EXPECT_EQ(fast.failure->exit_status(), ref.failure->exit_status());
      continue;
    }
    ASSERT_EQ(fast.solved, ref.solved);
    ASSERT_EQ(fast.sol.NDRIFT, ref.sol.NDRIFT);
    const std::int32_t N = d.NDATA + ref.sol.NDRIFT;
    for (std::int32_t j = 0; j < N; ++j) {
      for (std::int32_t i = 0; i < N; ++i)
        ASSERT_EQ(bits(fast.sys.A()[i + kLd * j]), bits(ref.sys.A()[i + kLd * j]))
            << "A(" << i + 1 << ", " << j + 1 << ")";
      ASSERT_EQ(bits(fast.sol.RHS[j]), bits(ref.sol.RHS[j])) << "RHS(" << j + 1 << ")";
      if (ref.solved) {
        ASSERT_EQ(bits(fast.sol.W[j]), bits(ref.sol.W[j])) << "W(" << j + 1 << ")";
      }
    }
  }
}

}  // namespace
}  // namespace dk
