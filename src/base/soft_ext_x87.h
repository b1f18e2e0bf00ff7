// Exact conversions between SoftExt and the x87 extended long double, where
// there is one, so that tests and benchmarks can compare the two types.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define DRIFTKRIG_HAVE_X87 1

#include <cstring>

#include "base/soft_ext.h"

namespace dk {

inline SoftExt soft_from_x87(long double v) {
  unsigned char raw[16] = {};
  std::memcpy(raw, &v, 10);
  std::uint64_t m;
  std::uint16_t se;
  std::memcpy(&m, raw, 8);
  std::memcpy(&se, raw + 8, 2);
  const bool neg = (se >> 15) != 0;
  const int field = se & 0x7fff;
  if (field == 0x7fff) return (m << 1) ? SoftExt::nan() : SoftExt::inf(neg);
  if (m == 0) return SoftExt::from_parts(neg, 0, 0);
  const int lz = std::countl_zero(m);  // non-zero for x87 denormals only
  const std::int32_t e = (field == 0 ? 1 : field) - 16383 - lz;
  return SoftExt::from_parts(neg, m << lz, e);
}

// For values inside the x87 normal range (all that the comparisons meet).
inline long double x87_from_soft(SoftExt v) {
  std::uint64_t m = v.significand();
  std::uint16_t se = v.negative() ? 0x8000 : 0;
  if (v.is_nan()) {
    m = 0xc000000000000000u;
    se |= 0x7fff;
  } else if (v.is_inf()) {
    m = 0x8000000000000000u;
    se |= 0x7fff;
  } else if (!v.is_zero()) {
    se |= static_cast<std::uint16_t>(v.exponent() + 16383);
  }
  unsigned char raw[16] = {};
  std::memcpy(raw, &m, 8);
  std::memcpy(raw + 8, &se, 2);
  long double r;
  std::memcpy(&r, raw, sizeof r);
  return r;
}

}  // namespace dk

#endif
