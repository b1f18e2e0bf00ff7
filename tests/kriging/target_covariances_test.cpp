// The covariances of a target and its neighbours a vector at a time against
// VgramKernel pair by pair: the same bits and the same failure, on every
// SIMD target, for blocks and points made to reach the kernel's fallbacks
// (distances at RANGE, coincident points, tiny and huge scales, overflowing
// differences).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "model/simd_targets.h"
#include "kriging/target_covariances.h"

namespace dk {
namespace {

TEST(TargetCovariances, SameAsPairByPair) {
  for_each_simd_target([](std::int64_t) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::int64_t compared = 0;
    int failures = 0;
    for (int model = 0; model < 300; ++model) {
      const int kind = model % 6;
      const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 80) - 40);
      VariogramRecord r;
      r.NUGGET = rng() % 4 == 0 ? 0.0f : u(rng);
      r.SILL = r.NUGGET + u(rng) * 10.0f;
      r.RANGE = scale * (0.5f + 4.0f * u(rng));
      r.ANGLE = u(rng) * 360.0f - 180.0f;
      r.RATIO = rng() % 3 == 0 ? 1.0f : 4.0f * u(rng);
      if (kind == 1) r.SILL = 3e38f, r.NUGGET = 2.9e38f;  // values near the top
      const Variogram vg = angle_setup(r);
      const VgramKernel gamma(vg);
      if (!gamma.double_ok()) continue;
      const float spread = kind == 2 ? 1e-38f : 3 * vg.RANGE;
      const Point target{u(rng) * spread, u(rng) * spread};
      const auto n = static_cast<std::int32_t>(1 + rng() % 40);
      std::vector<float> px(static_cast<std::size_t>(n)), py(px.size());
      for (std::int32_t k = 0; k < n; ++k) {
        px[k] = u(rng) * spread;
        py[k] = u(rng) * spread;
        if (k % 7 == 3) px[k] = target.x, py[k] = target.y;                  // at the target
        if (k % 7 == 5) px[k] = target.x + vg.RANGE, py[k] = target.y;       // at RANGE, or near
        if (kind == 3 && k == n / 2) px[k] = target.x > 0 ? -3e38f : 3e38f;  // overflows
      }
      std::vector<float> fast(px.size()), each(px.size());
      std::optional<std::string> fast_failure, each_failure;
      try {
        target_covariances(gamma, vg.SILL, target, px.data(), py.data(), n, fast.data());
      } catch (const RunFailure& f) {
        fast_failure = f.report();
      }
      try {
        for (std::int32_t k = 0; k < n; ++k)
          each[k] = covariance(vg.SILL, gamma.value(target, Point{px[k], py[k]}));
      } catch (const RunFailure& f) {
        each_failure = f.report();
      }
      ASSERT_EQ(fast_failure, each_failure) << "model " << model;
      if (each_failure) {
        ++failures;
        continue;
      }
      for (std::int32_t k = 0; k < n; ++k, ++compared)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[k]), std::bit_cast<std::uint32_t>(each[k]))
            << "model " << model << ", neighbour " << k;
    }
    EXPECT_GT(compared, 4000);
    EXPECT_GT(failures, 10);
  });
}

}  // namespace
}  // namespace dk
