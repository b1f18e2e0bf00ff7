#include "base/soft_ext_trig.h"

#include <array>

namespace dk {
namespace {

using u64 = SoftExt::u64;
using u128 = SoftExt::u128;

// 2/pi to 384 bits, most significant word first (2/pi = 0.a2f9836e...).
constexpr u64 kTwoOverPi[6] = {0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041,
                               0xfe5163abdebbc561, 0xb7246e3a424dd2e0, 0x06492eea09d1921c};
// pi/2 * 2^127, truncated.
constexpr u128 kHalfPi = (static_cast<u128>(0xc90fdaa22168c234) << 64) | 0xc4c6628b80dc1cd1;

// Fixed point with 127 fraction bits for values in [0, 1].
constexpr u128 kOne = static_cast<u128>(1) << 127;

// A positive value m * 2^(e - 127) with m's top bit set; `rest` tells
// whether bits below m were dropped.
struct Wide {
  u128 m;
  std::int32_t e;
  bool rest;
};

struct U256 {
  u128 hi, lo;
};

constexpr U256 mul(u128 a, u128 b) {
  const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
  const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
  const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
  const u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (mid << 64) | static_cast<u64>(p00)};
}

// (a * b) >> 127, truncated.
constexpr u128 fmul(u128 a, u128 b) {
  const U256 p = mul(a, b);
  return (p.hi << 1) | (p.lo >> 127);
}

// A non-zero p * 2^(e - 255) as a Wide: its top 128 bits.
constexpr Wide top(U256 p, std::int32_t e) {
  const int lz = p.hi ? (p.hi >> 64 ? std::countl_zero(static_cast<u64>(p.hi >> 64))
                                    : 64 + std::countl_zero(static_cast<u64>(p.hi)))
                      : 128 + (p.lo >> 64 ? std::countl_zero(static_cast<u64>(p.lo >> 64))
                                          : 64 + std::countl_zero(static_cast<u64>(p.lo)));
  if (lz >= 128) return {p.lo << (lz - 128), e - lz, false};
  if (lz == 0) return {p.hi, e, p.lo != 0};
  return {(p.hi << lz) | (p.lo >> (128 - lz)), e - lz, (p.lo << lz) != 0};
}

// 1/(2k)! and 1/(2k+1)! in the fixed point, for the series.
constexpr int kTerms = 16;  // z^17/34! < 2^-135 for z <= (pi/4)^2
constexpr std::array<u128, kTerms + 1> coefficients(int odd) {
  std::array<u128, kTerms + 1> c{};
  c[0] = kOne;
  for (int k = 1; k <= kTerms; ++k)
    c[k] = c[k - 1] /
           (odd ? static_cast<u64>(2 * k) * (2 * k + 1) : static_cast<u64>(2 * k - 1) * (2 * k));
  return c;
}
constexpr auto kCosCoef = coefficients(0);
constexpr auto kSinCoef = coefficients(1);

constexpr int clz128(u128 v) {
  return v >> 64 ? std::countl_zero(static_cast<u64>(v >> 64))
                 : 64 + std::countl_zero(static_cast<u64>(v));
}

// 1 - z/2! + z^2/4! - ... or 1 - z/3! + z^2/5! - ..., in Horner form,
// leaving out the terms below 2^-134. Every partial sum is positive.
u128 series(u128 z, const std::array<u128, kTerms + 1>& c) {
  if (z == 0) return kOne;
  const int j = clz128(z) - 1;  // z < 2^-j
  int n = kTerms;
  while (n > 0 && j * n + clz128(c[n]) - 1 > 134) --n;
  u128 t = c[n];
  for (int k = n - 1; k >= 0; --k) t = c[k] - fmul(z, t);
  return t;
}

// Bits pos .. pos + 63 of the little-endian number w[0..n), zero beyond.
u64 bits64(const u64* w, int n, int pos) {
  auto word = [&](int i) -> u64 { return i >= 0 && i < n ? w[i] : 0; };
  const int i = pos >= 0 ? pos / 64 : -((63 - pos) / 64);
  const int s = pos - 64 * i;
  if (s == 0) return word(i);
  return (word(i) >> s) | (word(i + 1) << (64 - s));
}

struct Reduced {
  Wide y;  // |y| <= pi/4
  bool y_neg;
  unsigned q;  // x = (4n + q) pi/2 + y
};

// |x| as q quarter turns plus y: x * 2/pi from 384 bits of 2/pi, exact to
// well over 2^-300, whose 256 bits below the point give y.
Reduced reduce(SoftExt ax) {
  const u64 m = ax.significand();
  const std::int32_t e = ax.exponent();
  if (e <= -2) return {{static_cast<u128>(m) << 64, e, false}, false, 0};  // |x| < 1/2

  // P = m * W, W = 2/pi * 2^384; x * 2/pi = P * 2^(e - 63 - 384).
  u64 P[7];
  u128 carry = 0;
  for (int i = 0; i < 6; ++i) {
    const u128 t = static_cast<u128>(m) * kTwoOverPi[5 - i] + carry;
    P[i] = static_cast<u64>(t);
    carry = t >> 64;
  }
  P[6] = static_cast<u64>(carry);
  const int point = 447 - e;  // bit of P with weight 1
  unsigned q = static_cast<unsigned>(bits64(P, 7, point) & 3);
  u64 f[4];  // the fraction, f[3] first
  for (int k = 0; k < 4; ++k) f[k] = bits64(P, 7, point - 256 + 64 * k);
  bool neg = false;
  if (f[3] >> 63) {  // past the half: y = -(1 - fraction)
    q = (q + 1) & 3;
    neg = true;
    u64 borrow = 1;
    for (int k = 0; k < 4; ++k) {
      const u64 v = ~f[k] + borrow;
      borrow = (borrow && v == 0) ? 1 : 0;
      f[k] = v;
    }
  }
  // Normalise the fraction and keep 128 bits of it.
  int lz = 0;
  int k = 3;
  while (k >= 0 && f[k] == 0) {
    lz += 64;
    --k;
  }
  if (k < 0) return {{0, 0, false}, false, q};  // cannot happen for a float's multiple
  u64 w[4] = {0, 0, 0, 0};
  const int s = std::countl_zero(f[k]);
  lz += s;
  for (int j = 0; j < 4; ++j) {  // w = f << lz
    const int src = j - lz / 64;
    const u64 a = src >= 0 ? f[src] : 0;
    const u64 b = src - 1 >= 0 ? f[src - 1] : 0;
    w[j] = (lz % 64) ? (a << (lz % 64)) | (b >> (64 - lz % 64)) : a;
  }
  const u128 frac = (static_cast<u128>(w[3]) << 64) | w[2];  // fraction = frac * 2^(-128 - lz)
  Wide y = top(mul(frac, kHalfPi), -lz);
  y.rest = true;
  return {y, neg, q};
}

// y^2 in the fixed point.
u128 square(const Wide& y) {
  const U256 p = mul(y.m, y.m);  // y^2 = p * 2^(2e - 254)
  const int sh = 127 - 2 * y.e;  // >= 127
  if (sh >= 256) return 0;
  if (sh >= 128) return p.hi >> (sh - 128);
  return (p.hi << 1) | (p.lo >> 127);
}

Wide cos_of(const Wide& y) {
  const u128 c = series(square(y), kCosCoef);
  if (c == kOne) return {kOne, 0, false};
  const int lz = clz128(c);
  return {c << lz, -lz, true};
}

Wide sin_of(const Wide& y) {
  const u128 s = series(square(y), kSinCoef);
  Wide r = top(mul(y.m, s), y.e + 1);
  r.rest = true;
  return r;
}

SoftExt finish(bool neg, const Wide& v) { return SoftExt::round128(neg, v.m, v.e, v.rest); }

}  // namespace

SoftExt cos_soft(SoftExt x) {
  if (x.is_zero()) return SoftExt(1);
  if (!x.is_normal()) return SoftExt::nan();
  const Reduced r = reduce(fabs_soft(x));
  switch (r.q) {
    case 0: return finish(false, cos_of(r.y));
    case 1: return finish(!r.y_neg, sin_of(r.y));
    case 2: return finish(true, cos_of(r.y));
    default: return finish(r.y_neg, sin_of(r.y));
  }
}

SoftExt sin_soft(SoftExt x) {
  if (x.is_zero()) return x;
  if (!x.is_normal()) return SoftExt::nan();
  const bool xn = x.negative();
  const Reduced r = reduce(fabs_soft(x));
  switch (r.q) {
    case 0: return finish(xn != r.y_neg, sin_of(r.y));
    case 1: return finish(xn, cos_of(r.y));
    case 2: return finish(xn == r.y_neg, sin_of(r.y));
    default: return finish(!xn, cos_of(r.y));
  }
}

}  // namespace dk
