/*
 * Checks SoftExt's arithmetic, conversions, comparisons, cosine and sine in two ways. The first
 * tests set results worked out on paper against the computed ones: parts builds a value from sign,
 * 64-bit significand and exponent, and expect_same compares those fields one by one. Where
 * DRIFTKRIG_HAVE_X87 is defined, two more tests draw operands from ext_cases::Operands and hold
 * SoftExt against the machine's long double. Their generators have fixed seeds, so a failing
 * operand comes back on the next run.
 */
#include "base/soft_ext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/soft_ext_cases.h"
#include "base/soft_ext_trig.h"

namespace dk {
namespace {

SoftExt parts(bool neg, std::uint64_t m, std::int32_t e) { return SoftExt::from_parts(neg, m, e); }

std::string show(SoftExt v) {
  char buf[64];
  // The significand prints as an integer while exponent() is the weight of its top bit, hence the
  // 63: 1 has exponent 0 and shows as 0x8000000000000000*2^-63.
  std::snprintf(buf, sizeof buf, "%s0x%016llx*2^%d", v.negative() ? "-" : "",
                static_cast<unsigned long long>(v.significand()), v.exponent() - 63);
  return buf;
}

// Compares fields instead of using ==, which takes 0 and -0 for equal and would let a zero of the
// wrong sign pass.
void expect_same(SoftExt got, SoftExt want, const char* what) {
  EXPECT_TRUE(got.negative() == want.negative() && got.significand() == want.significand() &&
              got.exponent() == want.exponent())
      << what << ": " << show(got) << ", want " << show(want);
}

// The significand's top bit: parts(false, kTop, 0) is 1, so the last bit of 1 weighs 2^-63.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// Results decided by the last bit, worked out by hand; they hold on every
// machine, x87 or not.
TEST(SoftExt, RoundingsByHand) {
  const SoftExt one(1);
  expect_same(one + SoftExt(std::ldexp(1.0, -64)), one, "1 + half unit: tie to even");
  expect_same(parts(false, kTop + 1, 0) + SoftExt(std::ldexp(1.0, -64)), parts(false, kTop + 2, 0),
              "odd + half unit: tie up");
  expect_same(one + SoftExt(3 * std::ldexp(1.0, -65)), parts(false, kTop + 1, 0), "1 + 3/4 unit");
  // 2^64 - 1 fills all 64 bits and 0.5 is half its unit; the tie goes up, the significand
  // overflows, and the result has to come back as kTop with exponent 64.
  expect_same(SoftExt(~std::uint64_t{0}) + SoftExt(0.5), SoftExt(std::ldexp(1.0, 64)),
              "carry out of the significand");
  // Just below 1 the unit is 2^-64, so 3 * 2^-66 is three quarters of it. Rounding with the unit
  // of 1 itself would give 1 here.
  expect_same(one - SoftExt(std::ldexp(3.0, -66)), parts(false, ~std::uint64_t{0}, -1),
              "1 - 3/4 unit below: the largest value below 1");
  expect_same(one - SoftExt(std::ldexp(1.0, -66)), one, "1 - quarter unit below");
  expect_same(SoftExt(5) - SoftExt(5), SoftExt(0), "exact cancellation is +0");
  expect_same(SoftExt(-0.0) + SoftExt(-0.0), SoftExt(-0.0), "-0 + -0");
  expect_same(one / SoftExt(3), parts(false, 0xaaaaaaaaaaaaaaab, -2), "1/3");
  expect_same(SoftExt(2) / SoftExt(3), parts(false, 0xaaaaaaaaaaaaaaab, -1), "2/3");
  expect_same(sqrt_soft(SoftExt(2)), parts(false, 0xb504f333f9de6484, 0), "sqrt 2");
  expect_same(sqrt_soft(SoftExt(0.5)), parts(false, 0xb504f333f9de6484, -1), "sqrt 1/2");
  expect_same(sqrt_soft(SoftExt(1e6)), SoftExt(1000), "exact root");
  expect_same(sqrt_soft(SoftExt(-0.0)), SoftExt(-0.0), "sqrt -0");
  EXPECT_TRUE(sqrt_soft(SoftExt(-1)).is_nan());
  const SoftExt third = one / SoftExt(3);
  // third was rounded up by a third of its last unit, so the exact product is 1 + 2^-65, a quarter
  // unit above 1, and rounds back to 1.
  expect_same(third * SoftExt(3), one, "(1/3) * 3");
  expect_same(floor_soft(SoftExt(-2.5)), SoftExt(-3), "floor -2.5");
  expect_same(floor_soft(SoftExt(-0.25)), SoftExt(-1), "floor -0.25");
  expect_same(floor_soft(SoftExt(0.25)), SoftExt(0), "floor 0.25");
  expect_same(floor_soft(SoftExt(7)), SoftExt(7), "floor 7");
  // Conversion to int32 cuts toward zero, unlike floor_soft. In the next check, rounding to
  // nearest would leave the int32 range.
  EXPECT_EQ(to_int32_soft(SoftExt(-7.9)), -7);
  EXPECT_EQ(to_int32_soft(SoftExt(2147483647.5)), 2147483647);
}

TEST(SoftExt, ToFloatAtTheEndsOfTheRange) {
  // FLT_MAX is 2^128 - 2^104, so the sum is 2^128 - 2^103, halfway to 2^128; the tie goes to the
  // even side, which is infinity.
  const SoftExt to_infinity = SoftExt(FLT_MAX) + SoftExt(std::ldexp(1.0, 103));  // a midpoint
  // The sums in the table are exact in double (the widest, 2^-150 + 2^-200, spans 51 bits), so the
  // only rounding is the one under test. Near zero the float unit is 2^-149: 3 * 2^-150 is 1.5
  // units and goes to 2.
  struct Case {
    SoftExt value;
    float want;
  } cases[] = {
      {to_infinity, INFINITY},
      {to_infinity - SoftExt(std::ldexp(1.0, 64)), FLT_MAX},  // one unit below it
      {std::ldexp(1.0, 128), INFINITY},
      {std::ldexp(1.0, -150), 0.0f},  // tie to even: zero
      {std::ldexp(1.0, -150) + std::ldexp(1.0, -200), std::ldexp(1.0f, -149)},
      {std::ldexp(3.0, -151), std::ldexp(1.0f, -149)},
      {std::ldexp(3.0, -150), std::ldexp(2.0f, -149)},  // tie to even: 2 units
      {std::ldexp(5.0, -151), std::ldexp(1.0f, -149)},  // 1.25 units
      {FLT_MIN - std::ldexp(1.0, -150), FLT_MIN},       // carries into the normals
      {FLT_MIN - std::ldexp(1.0, -151), FLT_MIN},
      {-std::ldexp(1.0, -160), -0.0f},
      {1 + std::ldexp(1.0, -24), 1.0f},                       // tie to even
      {1 + std::ldexp(3.0, -24), 1 + std::ldexp(1.0f, -22)},  // tie to even
  };
  for (const Case& c : cases) {
    const float got = to_float_soft(SoftExt(c.value));
    // Bits are compared because 0.0f == -0.0f: -2^-160 must underflow to zero and still keep its
    // sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(c.want))
        << show(c.value);
  }
}

TEST(SoftExt, SpecialValuesAndComparisons) {
  const SoftExt inf = SoftExt::inf(false), nan = SoftExt::nan();
  EXPECT_TRUE((inf - inf).is_nan());
  EXPECT_TRUE((inf * SoftExt(0)).is_nan());
  EXPECT_TRUE((SoftExt(1) / SoftExt(0)).is_inf());
  EXPECT_TRUE((SoftExt(0) / SoftExt(0)).is_nan());
  EXPECT_TRUE((inf + SoftExt(1)).is_inf());
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(nan < SoftExt(1) || nan > SoftExt(1) || nan <= nan);
  EXPECT_TRUE(SoftExt(0.0) == SoftExt(-0.0));
  EXPECT_TRUE(SoftExt(-1) < SoftExt(-0.0) && SoftExt(-2) < SoftExt(-1));
  EXPECT_TRUE(SoftExt(1e300) < inf && -inf < SoftExt(-1e300));
  EXPECT_TRUE(SoftExt(std::ldexp(1.0, -1074)) > SoftExt(0));  // a double denormal
  EXPECT_TRUE(std::isnan(to_float_soft(nan)));
  EXPECT_TRUE(std::isinf(to_float_soft(inf)));
}

TEST(SoftExt, CosineAndSineAtKnownPoints) {
  expect_same(cos_soft(SoftExt(0)), SoftExt(1), "cos 0");
  expect_same(sin_soft(SoftExt(-0.0)), SoftExt(-0.0), "sin -0");
  // sin x = x - x^3/6: for x = 2^-40 the cube is far below half a unit.
  expect_same(sin_soft(SoftExt(std::ldexp(1.0, -40))), SoftExt(std::ldexp(1.0, -40)), "sin tiny");
  // cos x = 1 - x^2/2 for x = 2^-31: 1 - 2^-63, exact to 64 bits.
  expect_same(cos_soft(SoftExt(std::ldexp(1.0, -31))), parts(false, ~std::uint64_t{0} - 1, -1),
              "cos 2^-31");
  // pi/2 to 64 bits lies below pi/2 by 0.0000...: cos of it is that gap.
  const SoftExt half_pi = parts(false, 0xc90fdaa22168c235, 0);
  // Cosine here is minus the excess over pi/2. That excess is at most half of 2^-63, about
  // 5.4e-20, which gives the bound in the next check.
  EXPECT_LT(cos_soft(half_pi), SoftExt(0));  // 0xc90fdaa22168c235 is above pi/2
  EXPECT_GT(cos_soft(half_pi), SoftExt(-1e-19));
  // Sine falls short of 1 by half the square of that excess, around 1e-39, far too little to move
  // the last bit.
  expect_same(sin_soft(half_pi), SoftExt(1), "sin near pi/2");
  expect_same(sin_soft(-half_pi), SoftExt(-1), "sin near -pi/2");
}

#ifdef DRIFTKRIG_HAVE_X87

TEST(SoftExt, AgreesWithX87OnAdversarialOperands) {
  ext_cases::Operands gen(20261223);
  for (int i = 0; i < 6000; ++i) {
    const long double a = gen.one();
    const long double b = gen.partner(a);
    const std::string what = ext_cases::first_difference(a, b);
    // Hexfloat shows the operands exactly; a decimal print could hide the bits that decide the
    // rounding.
    ASSERT_EQ(what, "") << std::hexfloat << "a = " << a << ", b = " << b;
  }
}

TEST(SoftExt, CosineAndSineWithinAUnitOfTheCLibrary) {
  ext_cases::Operands gen(7);
  int checked = 0;
  while (checked < 3000) {
    long double a = gen.one();
    // trig_difference needs |a| < 2^63, so larger draws such as DBL_MAX are thrown back uncounted,
    // and 3000 operands really get compared.
    if (!(std::fabs(a) < 9223372036854775808.0L)) continue;
    ++checked;
    ASSERT_EQ(ext_cases::trig_difference(a), "") << std::hexfloat << "x = " << a;
  }
}

#endif

}  // namespace
}  // namespace dk
