// Checked arithmetic: the floating-point faults that end a run are detected
// here, where they can arise, instead of by hardware traps.
//
// Expressions are evaluated in `ext` (x87 extended, 64-bit significand) and
// rounded to float only where a value is stored; store() is that rounding.
#pragma once

#include <cfloat>
#include <cmath>

#include "base/failure.h"

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format");

namespace dk {

using ext = long double;

// Round an extended value into a 32-bit float; a finite value whose rounding
// lies beyond the float range is an overflow.
inline float store(ext v) {
  const float f = static_cast<float>(v);
  if (std::isinf(f) && std::isfinite(v)) [[unlikely]]
    fail_fp(FpFault::Overflow);
  return f;
}

// a / b: zero by zero is an invalid operation, anything else by zero a
// division by zero.
inline ext divide(ext a, ext b) {
  if (b == 0) [[unlikely]]
    fail_fp(a == 0 || std::isnan(a) ? FpFault::Invalid : FpFault::DivideByZero);
  return a / b;
}

inline ext checked_sqrt(ext a) {
  if (a < 0) [[unlikely]]
    fail_math(MathFunc::Sqrt, MathKind::Domain);
  return std::sqrt(a);
}

// The x87 sine and cosine give up at magnitudes of 2^63 and above.
inline constexpr ext kTrigLimit = 9223372036854775808.0L;  // 2^63

inline ext checked_cos(ext a) {
  if (!(std::fabs(a) < kTrigLimit)) [[unlikely]]
    fail_math(MathFunc::Cos, MathKind::TotalLoss);
  return std::cos(a);
}

inline ext checked_sin(ext a) {
  if (!(std::fabs(a) < kTrigLimit)) [[unlikely]]
    fail_math(MathFunc::Sin, MathKind::TotalLoss);
  return std::sin(a);
}

// The cube of the real power function with exponent 3.0. x*x is exact in
// extended for a float x, so one more rounded product is the correctly
// rounded cube.
inline ext cube(float x) {
  const ext xe = x;
  return xe * xe * xe;
}

}  // namespace dk
