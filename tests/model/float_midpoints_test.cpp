// The vector forms of the midpoint tests and of the anisotropic distance, on
// every SIMD target, against their scalar forms: the same verdicts at and
// around float midpoints and the ends of the float range, and the same bits
// of the squared distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/float_midpoints_test.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "model/anisotropic_distance.h"
#include "model/float_midpoints.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// For each d[i] (n a multiple of 64, the widest vector of doubles): whether
// ClearOfMidpoints and OnMidpoints hold, and NearRangeEdges of float(d).
void MidpointVerdicts(const double* d, std::size_t n, std::uint8_t* clear, std::uint8_t* mid,
                      std::uint8_t* edge) {
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const std::size_t lanes = hn::Lanes(dd);
  HWY_ALIGN double c[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double m[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN float e[HWY_MAX_BYTES / sizeof(double)];
  for (std::size_t k = 0; k < n; k += lanes) {
    const auto v = hn::LoadU(dd, d + k);
    const auto r = hn::DemoteTo(df, v);
    const auto one = hn::Set(dd, 1.0);
    hn::Store(hn::IfThenElseZero(ClearOfMidpoints(dd, v, hn::PromoteTo(dd, r)), one), dd, c);
    hn::Store(hn::IfThenElseZero(hn::RebindMask(dd, OnMidpoints(v)), one), dd, m);
    const auto edges = hn::RebindMask(df, NearRangeEdges(df, r));
    hn::Store(hn::IfThenElseZero(edges, hn::Set(df, 1.0f)), df, e);
    for (std::size_t i = 0; i < lanes; ++i) {
      clear[k + i] = c[i] != 0;
      mid[k + i] = m[i] != 0;
      edge[k + i] = e[i] != 0;
    }
  }
}

// AnisotropicDistanceSquared of each (dx[i], dy[i]), n a multiple of 64.
void DistancesSquared(double cosa, double sina, double ratio, const double* dx, const double* dy,
                      std::size_t n, double* q) {
  const hn::ScalableTag<double> dd;
  const auto c = hn::Set(dd, cosa), s = hn::Set(dd, sina), r = hn::Set(dd, ratio);
  for (std::size_t k = 0; k < n; k += hn::Lanes(dd))
    hn::StoreU(AnisotropicDistanceSquared(c, s, r, hn::LoadU(dd, dx + k), hn::LoadU(dd, dy + k)),
               dd, q + k);
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "model/simd_targets.h"

namespace dk {

HWY_EXPORT(MidpointVerdicts);
HWY_EXPORT(DistancesSquared);

namespace {

// The double n units of its last place from x (same binade).
double units_from(double x, std::int64_t n) {
  return std::bit_cast<double>(std::bit_cast<std::int64_t>(x) + n);
}

std::vector<double> padded(std::vector<double> v) {
  v.resize((v.size() + 63) / 64 * 64, 0.5);
  return v;
}

TEST(FloatMidpoints, VectorFormsGiveTheScalarVerdicts) {
  const float fmax = std::numeric_limits<float>::max();
  std::vector<double> d;
  // Around the midpoints above floats across the range, the ends included.
  for (const float r : {1.0f, 1.5f, 3e-7f, 123456.7f, 0x1p-126f, 0x1p-125f, 0x1.fffffep-126f,
                        0x1p-149f, 0x1.fffffep126f, 0x1p127f, fmax, 0x1p100f}) {
    const double f = r;
    const double mid = f + std::max(std::ldexp(1.0, std::ilogb(r) - 24), 0x1p-150);
    for (const std::int64_t n : {-17, -16, -15, -7, -1, 0, 1, 7, 15, 16, 17})
      for (const double sign : {1.0, -1.0}) d.push_back(sign * units_from(mid, n));
    d.push_back(f);
    d.push_back(units_from(f, 1));
  }
  for (const double x : {0.0, -0.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 1e300, 1e-300})
    d.push_back(x);
  d = padded(d);
  const std::size_t n = d.size();
  for_each_simd_target([&](std::int64_t) {
    std::vector<std::uint8_t> clear(n), mid(n), edge(n);
    HWY_DYNAMIC_DISPATCH(MidpointVerdicts)(d.data(), n, clear.data(), mid.data(), edge.data());
    for (std::size_t i = 0; i < n; ++i) {
      const float r = static_cast<float>(d[i]);
      SCOPED_TRACE(testing::Message() << "bits of d: " << std::bit_cast<std::uint64_t>(d[i]));
      // The vector form leaves negative values to the extended arithmetic.
      EXPECT_EQ(clear[i] != 0, d[i] >= 0 && clear_of_midpoints(d[i], r));
      EXPECT_EQ(mid[i] != 0, on_midpoint(d[i]));
      EXPECT_EQ(edge[i] != 0, near_range_edge(r));
    }
  });
  // The scalar forms themselves, where the answer is known.
  const double mid1 = 1.0 + 0x1p-24;
  EXPECT_TRUE(on_midpoint(mid1));
  EXPECT_FALSE(clear_of_midpoints(units_from(mid1, 16), 1.0f));
  EXPECT_TRUE(clear_of_midpoints(units_from(mid1, 17), 1.0f));
  EXPECT_TRUE(clear_of_midpoints(units_from(mid1, -17), 1.0f));
  EXPECT_TRUE(near_range_edge(0x1p-126f));
  EXPECT_FALSE(near_range_edge(0x1p-125f));
  EXPECT_FALSE(near_range_edge(0x1.fffffep126f));
  EXPECT_TRUE(near_range_edge(0x1p127f));
  EXPECT_TRUE(near_range_edge(-std::numeric_limits<float>::infinity()));
}

TEST(AnisotropicDistance, VectorFormGivesTheScalarBits) {
  std::mt19937 rng(16);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  std::vector<double> dx(256), dy(256), q(256);
  for (std::size_t i = 0; i < dx.size(); ++i) {
    dx[i] = u(rng);
    dy[i] = u(rng);
  }
  const double cosa = 0.866025388f, sina = 0.5f, ratio = 3.7f;
  for_each_simd_target([&](std::int64_t) {
    HWY_DYNAMIC_DISPATCH(DistancesSquared)(cosa, sina, ratio, dx.data(), dy.data(), dx.size(),
                                           q.data());
    for (std::size_t i = 0; i < dx.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(q[i]),
                std::bit_cast<std::uint64_t>(
                    anisotropic_distance_squared_double(cosa, sina, ratio, dx[i], dy[i])))
          << i;
  });
  // The double form against the extended one, on a case exact in both.
  EXPECT_EQ(anisotropic_distance_double(1, 0, 4, 3, 2), 5.0);
  EXPECT_EQ(to_double(anisotropic_distance_ext(1.0f, 0.0f, 4.0f, 3.0f, 2.0f)), 5.0);
}

}  // namespace
}  // namespace dk
#endif  // HWY_ONCE
