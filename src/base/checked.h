// Checked arithmetic: the floating-point faults that end a run are detected
// here, where they can arise, instead of by hardware traps.
//
// Expressions are evaluated in `ext` (x87 extended, 64-bit significand) and
// rounded to float only where a value is stored; store() is that rounding.
#pragma once

#include <cmath>

#include "base/extended.h"
#include "base/failure.h"

namespace dk {

// Round an extended value into a 32-bit float; a finite value whose rounding
// lies beyond the float range is an overflow.
inline float store(ext v) {
  const float f = to_float(v);
  if (std::isinf(f) && isfinite_ext(v)) [[unlikely]]
    fail_fp(FpFault::Overflow);
  return f;
}

// a / b: zero by zero is an invalid operation, anything else by zero a
// division by zero.
inline ext divide(ext a, ext b) {
  if (b == 0) [[unlikely]]
    fail_fp(a == 0 || isnan_ext(a) ? FpFault::Invalid : FpFault::DivideByZero);
  return a / b;
}

inline ext checked_sqrt(ext a) {
  if (a < 0) [[unlikely]]
    fail_math(MathFunc::Sqrt, MathKind::Domain);
  return sqrt_ext(a);
}

// The x87 sine and cosine give up at magnitudes of 2^63 and above.
inline constexpr ext kTrigLimit = 9223372036854775808.0;  // 2^63, exact in double

inline ext checked_cos(ext a) {
  if (!(fabs_ext(a) < kTrigLimit)) [[unlikely]]
    fail_math(MathFunc::Cos, MathKind::TotalLoss);
  return cos_ext(a);
}

inline ext checked_sin(ext a) {
  if (!(fabs_ext(a) < kTrigLimit)) [[unlikely]]
    fail_math(MathFunc::Sin, MathKind::TotalLoss);
  return sin_ext(a);
}

// The cube of the real power function with exponent 3.0. x*x is exact in
// extended for a float x, so one more rounded product is the correctly
// rounded cube.
inline ext cube(float x) {
  const ext xe = x;
  return xe * xe * xe;
}

}  // namespace dk
