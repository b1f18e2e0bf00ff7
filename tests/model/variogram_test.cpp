#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "model/variogram.h"
#include "support/bits.h"
#include "support/failures.h"
#include "support/models.h"

namespace dk {
namespace {

using test::bits;
using test::model;

TEST(AngleSetup, ZeroAndRightAngle) {
  const Variogram zero = model(0, 1, 1, 1, 0.0f);
  EXPECT_EQ(bits(zero.ANGLE), bits(0.0f));
  EXPECT_EQ(bits(zero.COSA), bits(1.0f));
  EXPECT_EQ(bits(zero.SINA), bits(0.0f));

  const Variogram right = model(0, 1, 1, 1, 90.0f);
  EXPECT_EQ(bits(right.ANGLE), bits(1.5707963705062866f));
  EXPECT_EQ(bits(right.SINA), bits(1.0f));
  // The cosine is of the unrounded product 90 * 0.017453292f, a little below
  // pi/2; near pi/2, cos(p) = pi/2 - p to far better than float precision.
  const ext p = 90 * static_cast<ext>(0.017453292f);
  // pi/2 rounded to 64 bits
  const ext half_pi = ext(0xc90fdaa22168c235u) / ext(std::uint64_t{1} << 63);
  EXPECT_EQ(bits(right.COSA), bits(to_float(half_pi - p)));
  EXPECT_NEAR(right.COSA, 1.2167964e-8f, 1e-14f);
}

TEST(Variogram, SphericalModelValues) {
  struct Case {
    const char* what;
    Variogram vg;
    Point p, q;
    float expected;
  };
  const Case cases[] = {
      {"half the range", model(1, 5, 10, 1), {0, 0}, {3, 4}, 3.75f},
      {"exactly at range", model(1, 5, 10, 1), {0, 0}, {6, 8}, 5.0f},
      {"beyond range", model(1, 5, 10, 1), {-7, 2}, {8, 2}, 5.0f},
      {"identical points give the nugget", model(1, 5, 10, 1), {2, 3}, {2, 3}, 1.0f},
      {"zero range", model(1, 5, 0, 1), {2, 3}, {2, 3}, 5.0f},
      {"negative range", model(1, 5, -3, 1), {2, 3}, {2.5f, 3}, 5.0f},
      {"nugget equal to sill", model(2, 2, 10, 1), {0, 0}, {1, 0}, 2.0f},
      // RATIO 4 doubles the distance across the (x-axis) direction.
      {"ratio 4 along x", model(0, 1, 20, 4), {0, 0}, {10, 0}, 0.6875f},
      {"ratio 4 along y", model(0, 1, 20, 4), {0, 0}, {0, 10}, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(VGRAM(c.vg, c.p, c.q)), bits(c.expected)) << c.what;
    EXPECT_EQ(bits(VGRAM(c.vg, c.q, c.p)), bits(c.expected)) << c.what << " (swapped)";
  }
  // Just inside the range the value approaches the sill from below.
  const float near = VGRAM(model(1, 5, 10, 1), {0, 0}, {9.9f, 0});
  EXPECT_LT(near, 5.0f);
  EXPECT_GT(near, 4.999f);
}

TEST(Adist, AnisotropyAndRoundedDifferences) {
  const Variogram r4 = model(0, 1, 1, 4);
  EXPECT_EQ(ADIST(r4, {0, 0}, {10, 0}), 10);
  EXPECT_EQ(ADIST(r4, {0, 0}, {0, 10}), 20);
  // With the direction turned to the y axis the roles change.
  const Variogram r4y = model(0, 1, 1, 4, 90.0f);
  EXPECT_NEAR(to_float(ADIST(r4y, {0, 0}, {0, 10})), 10.0, 1e-6);
  EXPECT_NEAR(to_float(ADIST(r4y, {0, 0}, {10, 0})), 20.0, 1e-6);
  // The coordinate differences are stored as floats: 1e8 - (-3) is 1e8.
  EXPECT_EQ(ADIST(model(0, 1, 1, 1), {1e8f, 0}, {-3, 0}), ext(1e8));
  // RATIO 0 keeps only the component along the direction.
  EXPECT_EQ(ADIST(model(0, 1, 1, 0), {0, 0}, {3, 7}), 3);
}

TEST(Adist, NegativeRatioFailsInSqrt) {
  const Variogram vg = model(0, 1, 5, -1);
  EXPECT_EQ(ADIST(vg, {0, 0}, {10, 0}), 10);
  for (int through_vgram = 0; through_vgram < 2; ++through_vgram) {
    const auto f = test::failure_of([&] {
      if (through_vgram) VGRAM(vg, {0, 0}, {0, 10});
      else ADIST(vg, {0, 0}, {0, 10});
    });
    ASSERT_TRUE(f) << "no failure";
    EXPECT_EQ(f->kind, RunFailure::Kind::Math);
    EXPECT_EQ(f->number, 6201);
    EXPECT_EQ(f->report(), "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n");
    EXPECT_EQ(f->exit_status(), 1);
  }
}

}  // namespace
}  // namespace dk
