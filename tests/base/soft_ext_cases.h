// Operands for comparing SoftExt with the x87 long double: random values
// and the ones where a rounding is decided (float midpoints and their
// neighbours, the ends of the float and double ranges, denormals, exact ties
// of the 64-bit rounding, carries out of the significand). Shared by the
// unit test and the by-hand benchmark that runs millions of them.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "base/soft_ext.h"
#include "base/soft_ext_trig.h"
#include "base/soft_ext_x87.h"

#ifdef DRIFTKRIG_HAVE_X87

namespace dk::ext_cases {

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  long double one() {
    const long double v = unsigned_one();
    return (rng_() & 1) ? -v : v;
  }

  // A second operand, often made from the first so that the operation
  // meets a tie, a cancellation or a carry.
  long double partner(long double a) {
    switch (rng_() % 8) {
      case 0: {  // a's half unit at 2^-k below its last bit: ties for k = 0
        const int k = static_cast<int>(rng_() % 8) - 2;
        int e;
        std::frexp(a, &e);
        long double b = std::ldexp(1.0L, e - 65 - k);
        if (rng_() & 1) b = nextafterl(b, (rng_() & 1) ? 0.0L : 1.0L);
        return (rng_() & 1) ? -b : b;
      }
      case 1: return -a;
      case 2: return -nextafterl(a, (rng_() & 1) ? 0.0L : INFINITY);
      case 3: return a;
      default: return one();
    }
  }

 private:
  float random_float() {
    for (;;) {
      const auto bits = static_cast<std::uint32_t>(rng_());
      float f;
      std::memcpy(&f, &bits, 4);
      if (std::isfinite(f)) return std::fabs(f);
    }
  }

  long double unsigned_one() {
    // clang-format off
    switch (rng_() % 11) {
      case 0: return random_float();
      case 1: case 2: {  // a float midpoint, or a unit of 2^-64 beside one
        const float f = random_float();
        const long double mid = (static_cast<long double>(f) + std::nextafter(f, INFINITY)) / 2;
        if (rng_() % 3 == 0) return mid;
        return nextafterl(mid, (rng_() & 1) ? 0.0L : INFINITY);
      }
      case 3: {  // the ends of the float range
        static const long double ends[] = {
            FLT_MAX, FLT_MIN, std::ldexp(1.0L, -149), FLT_MIN - std::ldexp(1.0L, -149),
            FLT_MAX + std::ldexp(1.0L, 103),             // midpoint to infinity
            FLT_MAX + std::ldexp(1.0L, 103) - std::ldexp(1.0L, 64),
            std::ldexp(1.0L, -150),                      // half the smallest denormal
            std::ldexp(1.0L, -150) + std::ldexp(1.0L, -213),
            std::ldexp(3.0L, -151), std::ldexp(1.0L, 128), std::ldexp(1.0L, -126),
            FLT_MIN - std::ldexp(1.0L, -150),
            // and of the double range, for the conversion to double
            DBL_MAX, DBL_MAX + std::ldexp(1.0L, 970), DBL_MIN, std::ldexp(1.0L, -1074),
            std::ldexp(1.0L, -1075), std::ldexp(3.0L, -1076), std::ldexp(1.0L, -1075) +
            std::ldexp(1.0L, -1130)};
        return ends[rng_() % (sizeof ends / sizeof ends[0])];
      }
      case 4: {  // a denormal float, or a point between two of them
        const long double d = std::ldexp(static_cast<long double>(rng_() % (1u << 23)), -149);
        return (rng_() & 1) ? d : d + std::ldexp(1.0L, -150) * ((rng_() % 3) * 0.5L + 0.5L);
      }
      case 5: {  // any 64-bit significand
        const int e = static_cast<int>(rng_() % 401) - 200;
        return std::ldexp(static_cast<long double>(rng_() | (1ull << 63)), e - 63);
      }
      case 6: return static_cast<long double>(rng_() % 2001);
      case 7: return 0.0L;
      case 8: return static_cast<long double>(random_float()) * random_float();
      case 9: {  // significands near the carries
        const std::uint64_t m = (rng_() & 1) ? ~0ull - rng_() % 4 : (1ull << 63) + rng_() % 4;
        return std::ldexp(static_cast<long double>(m), static_cast<int>(rng_() % 41) - 83);
      }
      default: {  // squares and near-squares of integers, for the square root
        const std::uint64_t r = rng_() >> 32;
        const long double sq = static_cast<long double>(r) * r;
        return sq + static_cast<long double>(static_cast<int>(rng_() % 3) - 1);
      }
    }
    // clang-format on
  }

  std::mt19937_64 rng_;
};

// The same value, bit for bit (NaNs all alike, zeros by sign).
inline bool same(long double x, SoftExt s) {
  if (std::isnan(x)) return s.is_nan();
  const SoftExt c = soft_from_x87(x);
  return c.negative() == s.negative() && c.significand() == s.significand() &&
         c.exponent() == s.exponent();
}

inline bool same_float(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Every operation the program uses on (a, b); the name of the first that
// differs, or an empty string.
inline std::string first_difference(long double a, long double b) {
  const SoftExt sa = soft_from_x87(a), sb = soft_from_x87(b);
  if (!same(a + b, sa + sb)) return "+";
  if (!same(a - b, sa - sb)) return "-";
  if (!same(a * b, sa * sb)) return "*";
  if (b != 0 && !same(a / b, sa / sb)) return "/";
  if (!same(std::sqrt(std::fabs(a)), sqrt_soft(fabs_soft(sa)))) return "sqrt";
  if ((a < b) != (sa < sb) || (a <= b) != (sa <= sb) || (a == b) != (sa == sb) ||
      (a > b) != (sa > sb))
    return "compare";
  if (!same_float(static_cast<float>(a), to_float_soft(sa))) return "to_float";
  const double d = static_cast<double>(a), sd = to_double_soft(sa);
  if (std::memcmp(&d, &sd, 8) != 0) return "to_double";
  if (!same(std::floor(a), floor_soft(sa))) return "floor";
  if (std::fabs(a) < 2147483648.0L && static_cast<std::int32_t>(a) != to_int32_soft(sa))
    return "to_int32";
  const float fa = static_cast<float>(a);
  if (std::isfinite(fa) && !same(static_cast<long double>(fa), SoftExt(fa))) return "from float";
  const double da = static_cast<double>(a);
  if (std::isfinite(da) && !same(static_cast<long double>(da), SoftExt(da))) return "from double";
  if (std::fabs(a) < 9.2e18L) {
    const auto ia = static_cast<std::int64_t>(a);
    if (!same(static_cast<long double>(ia), SoftExt(ia))) return "from int64";
  }
  return "";
}

// cos and sin of a (|a| < 2^63): the C library's are within a unit of the
// 64th bit, not always correctly rounded, so the 64-bit values may differ
// by one unit; the floats of the two must agree.
inline std::string trig_difference(long double a) {
  const SoftExt sa = soft_from_x87(a);
  const long double c = cosl(a), s = sinl(a);
  const long double sc = x87_from_soft(cos_soft(sa)), ss = x87_from_soft(sin_soft(sa));
  if (!(c == sc || nextafterl(c, sc) == sc)) return "cos beyond a unit";
  if (!(s == ss || nextafterl(s, ss) == ss)) return "sin beyond a unit";
  if (!same_float(static_cast<float>(c), static_cast<float>(sc))) return "cos float";
  if (!same_float(static_cast<float>(s), static_cast<float>(ss))) return "sin float";
  return "";
}

}  // namespace dk::ext_cases

#endif
