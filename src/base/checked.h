// The exact arithmetic: the program prints the floats that its extended
// arithmetic gives, bit for bit, on every target and at every optimisation
// level. The helpers that serve it live here, in base: this header (store()
// and the checked operations), extended.h (the type), float_midpoints.h
// (when a double or vector form gives the same float) and float_quotient.h
// (a float division for an extended one). They, and every faster form that
// stands in for the extended arithmetic, rest on these rules:
//  1. No fused multiply-add: -ffp-contract=off for the whole build, never
//     -ffast-math or -march=native, and no FMA in the SIMD kernels (each
//     product and sum rounded on its own).
//  2. FLT_EVAL_METHOD 0: float and double expressions are evaluated in
//     their own type, each operation rounded once (asserted below); the
//     double forms of float_midpoints.h count on it.
//  3. Expressions are evaluated in `ext` (a 64-bit significand) and rounded
//     to float exactly where the program stores a value, by store(); a
//     faster form gives the same float at the same store, or leaves that
//     value to the extended form.
//  4. Failures come in the order of the reference arithmetic: the faults
//     that end a run are detected where they can arise (below), instead of
//     by hardware traps, and a faster form either cannot fail or hands the
//     value to the extended form, which fails as it fails; where the first
//     failure could be another one, the faster form keeps the order of the
//     operations as well.
#pragma once

#include <cfloat>
#include <cmath>

#include "base/extended.h"
#include "base/failure.h"

static_assert(FLT_EVAL_METHOD == 0, "the double forms need double evaluated as double");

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
