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
#include <string>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/float_midpoints_test.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "model/anisotropic_distance.h"
#include "base/float_midpoints.h"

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

// add_product's float, or the failure it raises, against the extended
// expression it stands for.
std::string add_product_outcome(float g, float a, float b, bool extended) {
  try {
    const float r = extended ? store(static_cast<ext>(a) * b + g) : add_product(g, a, b);
    // A NaN prints as NaN whatever its sign and payload.
    return std::isnan(r) ? "NaN" : std::to_string(std::bit_cast<std::uint32_t>(r));
  } catch (const RunFailure& f) {
    return f.report();
  }
}

TEST(FloatMidpoints, AddProductGivesTheExtendedFloat) {
  const float fmax = std::numeric_limits<float>::max();
  struct Case {
    float g, a, b;
  };
  std::vector<Case> cases = {
      {1.0f, 0x1p-24f, 1.0f},             // a midpoint reached exactly: to even, down
      {1.0f + 0x1p-23f, 0x1p-24f, 1.0f},  // ... and up
      {-1.0f, -0x1p-24f, 1.0f},           // ... of either sign
      {0.0f, 0x1p-75f, 0x1p-75f},         // below the float range: half the least float
      {0x1p-126f, -0x1p-127f, 0x1.8p0f},  // into the subnormals
      {0.0f, 0x1p-100f, 0x1p-100f},       // to zero
      {fmax, 0x1.fffffep102f, 1.0f},      // just short of the midpoint to 2^128: the largest float
      {fmax, 0x1p103f, 1.0f},             // on it: to even, an overflow
      {-fmax, -fmax, 2.0f},               // an overflow from the product
      {fmax, -fmax, 1.0f},                // to zero from the top
      {0.0f, 0.0f, std::numeric_limits<float>::infinity()},  // not finite: invalid in both
  };
  // Sums a hair off a midpoint, by less than a double holds:
  // (1 + 2^-12)(1 - 2^-12 + 2^-24) = 1 + 2^-36 and (1 + 2^-16)(1 - 2^-16) = 1 - 2^-32, times half
  // a unit of g; a double rounds to the midpoint and then to even, the wrong way for half of them.
  const float a[2] = {1.0f + 0x1p-12f, 1.0f + 0x1p-16f};
  const float f[2] = {1.0f - 0x1p-12f + 0x1p-24f, 1.0f - 0x1p-16f};
  int off_midpoint = 0;
  for (const int e : {-100, -3, 0, 40, 100})
    for (int pick = 0; pick < 2; ++pick)
      for (const float last : {0.0f, 0x1p-23f})
        for (const float sign : {1.0f, -1.0f}) {
          const float g = sign * std::ldexp(1.0f + last, e);
          cases.push_back({g, sign * std::ldexp(a[pick], e - 24), f[pick]});
          const double p = static_cast<double>(cases.back().a) * cases.back().b;
          if (static_cast<float>(p + g) !=
              to_float(static_cast<ext>(cases.back().a) * cases.back().b + g))
            ++off_midpoint;
        }
  EXPECT_EQ(off_midpoint, 20);
  // Floats of few significant bits, whose sums often meet midpoints.
  std::mt19937 rng(20);
  for (int i = 0; i < 20000; ++i) {
    const auto few_bits = [&](int spread) {
      const float m = static_cast<float>(static_cast<int>(rng() % 4096) - 2048);
      return std::ldexp(m, static_cast<int>(rng() % spread) - spread / 2);
    };
    cases.push_back({few_bits(40), few_bits(40), few_bits(40)});
  }
  for (const Case& c : cases)
    EXPECT_EQ(add_product_outcome(c.g, c.a, c.b, false), add_product_outcome(c.g, c.a, c.b, true))
        << "g = " << c.g << ", a = " << c.a << ", b = " << c.b;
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
    HWY_DYNAMIC_DISPATCH(DistancesSquared)
    (cosa, sina, ratio, dx.data(), dy.data(), dx.size(), q.data());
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
