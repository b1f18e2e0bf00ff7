// The angle set-up on the float ANGLEs that are hardest to get right off
// x86-64: found by comparing every float ANGLE of the x87 build (cosl, sinl)
// with the software extended type (bench/angle_exhaustive), which agreed on
// all of them. The stored bits are the x87 build's.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "base/failure.h"
#include "base/soft_ext_trig.h"
#include "model/variogram.h"

namespace dk {
namespace {

struct Case {
  std::uint32_t angle;  // the deck's ANGLE, in degrees
  bool fails;           // total loss in "cos"
  std::uint32_t cosa, sina;
  const char* why;
};

constexpr Case kCases[] = {
    // Cosines nearest a float midpoint: 375, 600, 1067 and 1586 units of
    // the 64th bit away.
    {0x518f8777, false, 0x3f7987ab, 0x3eaacbac, "7.70566308e+10"},
    {0xd18f8777, false, 0x3f7987ab, 0xbeaacbac, "-7.70566308e+10"},
    {0x53a406b5, false, 0xbf740f52, 0x3f775338, "1.40897432e+12"},
    {0x546754e0, false, 0xbeaf69b9, 0x3dcf7156, "3.97424565e+12"},
    {0x3c652ee1, false, 0x3f7fffff, 0x39800000, "0.0139882276"},
    {0x5a35aed0, false, 0xbf6ca619, 0xbf4c4e30, "1.27847948e+16"},
    {0x41e85cb7, false, 0x3f5fcdf4, 0x3ef89386, "29.0452709"},
    // Sines nearest a float midpoint: 1394 units and more.
    {0x58b5b7d8, false, 0x3f1bc897, 0xbf7e7a17, "1.59840966e+15"},
    {0x46585cce, false, 0xbf79a3a8, 0x3e62da56, "13847.2012"},
    {0x609ba0be, false, 0x3f74a3a2, 0xbf74fc9e, "8.97133758e+19"},
    {0x41da00d4, false, 0x3f63966a, 0x3eea6f45, "27.2504044"},
    {0x4897007a, false, 0x3f7a94b0, 0x3e51ade2, "309251.812"},
    {0x40b99d88, false, 0x3f7eb072, 0x3dcefaf9, "5.80047989"},
    // The largest angles that pass, and the first that fail: the product
    // reaches 2^63 (the stored angle never rounds up to 2^63 alone).
    {0x61e52ee0, false, 0x3c96a601, 0x3e60245a, "5.28460262e+20"},
    {0xe1e52ee0, false, 0x3c96a601, 0xbe60245a, "-5.28460262e+20"},
    {0x61e52ee1, true, 0, 0, "5.28460297e+20"},
    {0xe1e52ee1, true, 0, 0, "-5.28460297e+20"},
    {0x7f7fffff, true, 0, 0, "FLT_MAX"},
    // Denormal angles and zeros: sines that are denormal or zero.
    {0x00000001, false, 0x3f800000, 0x00000000, "1.40129846e-45"},
    {0x000fffff, false, 0x3f800000, 0x0000477d, "1.46936654e-39"},
    {0x80000000, false, 0x3f800000, 0x80000000, "-0"},
    {0x00000000, false, 0x3f800000, 0x00000000, "0"},
    {0x42b40000, false, 0x32510b46, 0x3f800000, "90"},
    {0xc2b40000, false, 0x32510b46, 0xbf800000, "-90"},
};

TEST(AngleSetup, HardestCasesGiveTheX87Bits) {
  for (const Case& c : kCases) {
    VariogramRecord record;
    record.ANGLE = std::bit_cast<float>(c.angle);
    if (c.fails) {
      try {
        angle_setup(record);
        ADD_FAILURE() << c.why << ": no failure";
      } catch (const RunFailure& f) {
        EXPECT_EQ(f.func, MathFunc::Cos) << c.why;
        EXPECT_EQ(f.number, 6205) << c.why;
      }
      continue;
    }
    const Variogram vg = angle_setup(record);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(vg.COSA), c.cosa) << c.why;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(vg.SINA), c.sina) << c.why;
  }
}

// The same steps in SoftExt, whatever `ext` is in this build.
TEST(AngleSetup, HardestCasesInTheSoftwareType) {
  const SoftExt limit(9223372036854775808.0);  // 2^63
  for (const Case& c : kCases) {
    const SoftExt p = SoftExt(std::bit_cast<float>(c.angle)) * SoftExt(kDegToRad);
    EXPECT_EQ(!(fabs_soft(p) < limit), c.fails) << c.why;
    if (c.fails) continue;
    const float angle = to_float_soft(p);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(to_float_soft(cos_soft(p))), c.cosa) << c.why;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(to_float_soft(sin_soft(SoftExt(angle)))), c.sina)
        << c.why;
  }
}

}  // namespace
}  // namespace dk
