// The format in which expressions are evaluated: a 64-bit significand with
// rounding to nearest after every operation, rounded to float only where a
// value is stored (see checked.h).
//
// On x86-64 with GCC or Clang that is long double, the x87 extended format;
// elsewhere, or with DRIFTKRIG_SOFT_EXTENDED defined, SoftExt gives the same
// results in integer arithmetic. Code outside this folder uses `ext` and the
// helpers below, never long double itself.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/soft_ext.h"
#include "base/soft_ext_trig.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DRIFTKRIG_SOFT_EXTENDED)
#define DRIFTKRIG_EXT_IS_X87 1
#else
#define DRIFTKRIG_EXT_IS_X87 0
#endif

namespace dk {

#if DRIFTKRIG_EXT_IS_X87

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format");

using ext = long double;

inline ext floor_ext(ext a) { return std::floor(a); }
inline ext fabs_ext(ext a) { return std::fabs(a); }
// Correctly rounded.
inline ext sqrt_ext(ext a) { return std::sqrt(a); }
// The x87 instructions behind these give up at magnitudes of 2^63 and above
// (see checked.h).
inline ext cos_ext(ext a) { return std::cos(a); }
inline ext sin_ext(ext a) { return std::sin(a); }
inline bool isnan_ext(ext a) { return std::isnan(a); }
inline bool isfinite_ext(ext a) { return std::isfinite(a); }

// One rounding to float, nothing checked (store() checks).
inline float to_float(ext a) { return static_cast<float>(a); }
inline double to_double(ext a) { return static_cast<double>(a); }
// Towards zero, for values inside the int32 range.
inline std::int32_t to_int32(ext a) { return static_cast<std::int32_t>(a); }

#else

using ext = SoftExt;

inline ext floor_ext(ext a) { return floor_soft(a); }
inline ext fabs_ext(ext a) { return fabs_soft(a); }
inline ext sqrt_ext(ext a) { return sqrt_soft(a); }
inline ext cos_ext(ext a) { return cos_soft(a); }
inline ext sin_ext(ext a) { return sin_soft(a); }
inline bool isnan_ext(ext a) { return a.is_nan(); }
inline bool isfinite_ext(ext a) { return !a.is_nan() && !a.is_inf(); }
inline float to_float(ext a) { return to_float_soft(a); }
inline double to_double(ext a) { return to_double_soft(a); }
inline std::int32_t to_int32(ext a) { return to_int32_soft(a); }

#endif

}  // namespace dk
