// VgramKernel (double arithmetic where it is sure of the float) against
// VGRAM in extended precision: the same bits, and the same failure, with the
// points in either order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "base/failure.h"
#include "model/variogram.h"
#include "support/bits.h"
#include "support/failures.h"

namespace dk {
namespace {

// The failure report of `f`, or nothing when it gives `value`.
template <class F>
std::optional<std::string> outcome(F f, float& value) {
  const auto failure = test::failure_of([&] { value = f(); });
  if (failure) return failure->report();
  return std::nullopt;
}

TEST(VgramKernel, SameValueAsVgram) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::int64_t compared = 0;
  for (int model = 0; model < 400; ++model) {
    // Mostly ordinary blocks; some with a negative ratio, a nugget above the
    // sill, a zero range or huge values, which take the extended path.
    const int kind = model % 8;
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 60) - 30);
    VariogramRecord r;
    r.NUGGET = kind == 1 ? 5.0f : u(rng) * (rng() % 4 == 0 ? 0.0f : 1.0f);
    r.SILL = r.NUGGET + u(rng) * 10.0f;
    r.RANGE = kind == 2 ? 0.0f : scale * (0.5f + 4.0f * u(rng));
    r.ANGLE = u(rng) * 360.0f - 180.0f;
    r.RATIO = kind == 3 ? -1.0f : (rng() % 3 == 0 ? 1.0f : 4.0f * u(rng));
    if (kind == 4) r.SILL = 3e38f, r.NUGGET = 0.0f;
    if (kind == 5) r.NUGGET = -0.0f;
    const Variogram vg = angle_setup(r);
    const VgramKernel kernel(vg);
    for (int pair = 0; pair < 500; ++pair) {
      const float spread = vg.RANGE > 0 ? vg.RANGE : scale;
      Point p{u(rng) * 3 * spread, u(rng) * 3 * spread};
      Point q = pair % 5 == 0 ? p : Point{u(rng) * 3 * spread, u(rng) * 3 * spread};
      if (pair % 7 == 0) q.x = p.x;              // along an axis
      if (kind == 6) p.x = 3e38f, q.x = -3e38f;  // a difference that overflows
      float a = 0, b = 0, a2 = 0, b2 = 0;
      const auto fa = outcome([&] { return kernel.value(p, q); }, a);
      const auto fb = outcome([&] { return VGRAM(vg, p, q); }, b);
      // Both are exactly symmetric, failures included: the covariances kept
      // from one kriging matrix for the next rely on it.
      const auto fa2 = outcome([&] { return kernel.value(q, p); }, a2);
      const auto fb2 = outcome([&] { return VGRAM(vg, q, p); }, b2);
      ASSERT_EQ(fa, fb) << "model " << model << ", pair " << pair;
      ASSERT_EQ(fa2, fb) << "model " << model << ", pair " << pair;
      ASSERT_EQ(fb2, fb) << "model " << model << ", pair " << pair;
      if (!fb) {
        ASSERT_EQ(test::bits(a), test::bits(b))
            << "model " << model << ", pair " << pair << ": " << a << " against " << b;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a2), std::bit_cast<std::uint32_t>(b))
            << "model " << model << ", pair " << pair << " exchanged";
        ASSERT_EQ(std::bit_cast<std::uint32_t>(b2), std::bit_cast<std::uint32_t>(b))
            << "model " << model << ", pair " << pair << " exchanged";
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 150000);
}

}  // namespace
}  // namespace dk
