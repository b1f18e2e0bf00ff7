// SoftExt: the x87 extended format's arithmetic in integer code, for
// machines without it. A 64-bit significand, rounding to nearest (ties to
// even) after every operation, and a 32-bit exponent: the program's
// expressions combine a few floats at a time, so no value comes anywhere
// near the end of that range, and none overflows or underflows where x87
// extended would not.
//
// Only what the program uses: conversions from float, double and integers
// (exact), to float (one rounding, denormal results included) and to int32
// (towards zero), + - * /, correctly rounded square root, floor, fabs and
// comparisons; cosine and sine are in soft_ext_trig.h. Infinities and NaNs
// follow IEEE rules; the program's checks fail before it could produce
// either (a division by zero, the square root of a negative number).
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace dk {

class SoftExt {
 public:
  using u64 = std::uint64_t;
  using u128 = unsigned __int128;

  constexpr SoftExt() = default;
  constexpr SoftExt(float v) {
    const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
    neg_ = (b >> 31) != 0;
    const int field = static_cast<int>((b >> 23) & 0xff);
    const std::uint32_t frac = b & 0x7fffff;
    if (field == 0xff) {
      e_ = frac ? kNaN : kInf;
    } else if (field == 0) {
      if (frac) {  // denormal: normalise
        const int lz = std::countl_zero(static_cast<u64>(frac));
        m_ = static_cast<u64>(frac) << lz;
        e_ = -149 + 63 - lz;
      }
    } else {
      m_ = static_cast<u64>(frac | 0x800000u) << 40;
      e_ = field - 127;
    }
  }
  constexpr SoftExt(double v) {
    const u64 b = std::bit_cast<u64>(v);
    neg_ = (b >> 63) != 0;
    const int field = static_cast<int>((b >> 52) & 0x7ff);
    const u64 frac = b & ((u64{1} << 52) - 1);
    if (field == 0x7ff) {
      e_ = frac ? kNaN : kInf;
    } else if (field == 0) {
      if (frac) {  // denormal: normalise
        const int lz = std::countl_zero(frac);
        m_ = frac << lz;
        e_ = -1074 + 63 - lz;
      }
    } else {
      m_ = (frac | (u64{1} << 52)) << 11;
      e_ = field - 1023;
    }
  }
  template <std::integral I>
  constexpr SoftExt(I v) {
    if (v == 0) return;
    u64 mag = static_cast<u64>(v);
    if constexpr (std::is_signed_v<I>) {
      neg_ = v < 0;
      if (neg_) mag = u64{0} - mag;
    }
    const int lz = std::countl_zero(mag);
    m_ = mag << lz;
    e_ = 63 - lz;
  }

  // The parts: value = significand * 2^(exponent - 63) for finite non-zero
  // values, whose significand has its top bit set.
  constexpr u64 significand() const { return m_; }
  constexpr std::int32_t exponent() const { return e_; }
  constexpr bool negative() const { return neg_; }
  constexpr bool is_normal() const { return (m_ >> 63) != 0; }
  constexpr bool is_zero() const { return m_ == 0 && e_ == 0; }
  constexpr bool is_inf() const { return m_ == 0 && e_ == kInf; }
  constexpr bool is_nan() const { return m_ == 0 && e_ == kNaN; }

  static constexpr SoftExt from_parts(bool neg, u64 m, std::int32_t e) {
    SoftExt r;
    r.neg_ = neg;
    r.m_ = m;
    r.e_ = e;
    return r;
  }
  // Rounds a 128-bit significand (top bit set) with a sticky bit for
  // anything below it; value = s * 2^(e - 127).
  static constexpr SoftExt round128(bool neg, u128 s, std::int32_t e, bool sticky) {
    u64 hi = static_cast<u64>(s >> 64);
    const u64 lo = static_cast<u64>(s) | (sticky ? 1 : 0);
    constexpr u64 half = u64{1} << 63;
    if (lo > half || (lo == half && (hi & 1))) {
      if (++hi == 0) {
        hi = half;
        ++e;
      }
    }
    return from_parts(neg, hi, e);
  }
  static constexpr SoftExt nan() { return from_parts(true, 0, kNaN); }  // as x87's default NaN
  static constexpr SoftExt inf(bool neg) { return from_parts(neg, 0, kInf); }

  // As static_cast<float> and static_cast<double> of a long double: one
  // rounding (see to_float_soft).
  explicit operator float() const;
  explicit operator double() const;

  constexpr SoftExt operator-() const {
    SoftExt r = *this;
    r.neg_ = !neg_;
    return r;
  }

  friend constexpr SoftExt operator+(SoftExt a, SoftExt b) {
    if (a.is_normal() && b.is_normal()) [[likely]]
      return add_normal(a, b);
    return add_special(a, b);
  }
  friend constexpr SoftExt operator-(SoftExt a, SoftExt b) { return a + (-b); }

  friend constexpr SoftExt operator*(SoftExt a, SoftExt b) {
    const bool neg = a.neg_ != b.neg_;
    if (a.is_normal() && b.is_normal()) [[likely]] {
      const u128 p = static_cast<u128>(a.m_) * b.m_;
      const std::int32_t e = a.e_ + b.e_;
      if (p >> 127) return round128(neg, p, e + 1, false);
      return round128(neg, p << 1, e, false);
    }
    if (a.is_nan() || b.is_nan()) return nan();
    if (a.is_inf() || b.is_inf()) return (a.is_zero() || b.is_zero()) ? nan() : inf(neg);
    return from_parts(neg, 0, 0);  // a zero
  }

  friend constexpr SoftExt operator/(SoftExt a, SoftExt b) {
    const bool neg = a.neg_ != b.neg_;
    if (a.is_normal() && b.is_normal()) [[likely]] {
      // q has 64 significant bits and r decides the rounding exactly.
      std::int32_t e = a.e_ - b.e_;
      u128 n = static_cast<u128>(a.m_) << 63;
      if (a.m_ < b.m_) {
        n <<= 1;
        --e;
      }
      u64 q = static_cast<u64>(n / b.m_);
      const u128 twice_r = static_cast<u128>(static_cast<u64>(n % b.m_)) << 1;
      if (twice_r > b.m_ || (twice_r == b.m_ && (q & 1))) {
        if (++q == 0) {
          q = u64{1} << 63;
          ++e;
        }
      }
      return from_parts(neg, q, e);
    }
    if (a.is_nan() || b.is_nan()) return nan();
    if (a.is_inf()) return b.is_inf() ? nan() : inf(neg);
    if (b.is_inf()) return from_parts(neg, 0, 0);
    if (b.is_zero()) return a.is_zero() ? nan() : inf(neg);
    return from_parts(neg, 0, 0);  // zero by a finite value
  }

  SoftExt& operator+=(SoftExt b) { return *this = *this + b; }
  SoftExt& operator-=(SoftExt b) { return *this = *this - b; }
  SoftExt& operator*=(SoftExt b) { return *this = *this * b; }
  SoftExt& operator/=(SoftExt b) { return *this = *this / b; }

  friend constexpr bool operator==(SoftExt a, SoftExt b) {
    return compare(a, b) == std::partial_ordering::equivalent;
  }
  friend constexpr std::partial_ordering operator<=>(SoftExt a, SoftExt b) { return compare(a, b); }

 private:
  static constexpr std::int32_t kInf = 1;  // exponent codes of m_ == 0
  static constexpr std::int32_t kNaN = 2;

  static constexpr SoftExt add_normal(SoftExt a, SoftExt b) {
    if (a.e_ < b.e_ || (a.e_ == b.e_ && a.m_ < b.m_)) {  // |a| >= |b|
      const SoftExt t = a;
      a = b;
      b = t;
    }
    const u128 A = static_cast<u128>(a.m_) << 64;
    const std::uint32_t d = static_cast<std::uint32_t>(a.e_) - static_cast<std::uint32_t>(b.e_);
    u128 B = 0;
    bool sticky = false;  // bits of b below B's last
    if (d < 128) {
      B = (static_cast<u128>(b.m_) << 64) >> d;
      sticky = d > 64 && (b.m_ & ((u64{1} << (d - 64)) - 1)) != 0;
    } else {
      sticky = true;
    }
    std::int32_t e = a.e_;
    u128 S;
    if (a.neg_ == b.neg_) {
      S = A + B;
      if (S < A) {  // carried out of 128 bits
        sticky |= (S & 1) != 0;
        S = (S >> 1) | (static_cast<u128>(1) << 127);
        ++e;
      }
      return round128(a.neg_, S, e, sticky);
    }
    S = A - B;
    if (sticky) --S;               // the exact difference lies strictly between S and S + 1
    if (S == 0) return SoftExt();  // exact cancellation gives +0
    const int lz = S >> 64 ? std::countl_zero(static_cast<u64>(S >> 64))
                           : 64 + std::countl_zero(static_cast<u64>(S));
    S <<= lz;
    return round128(a.neg_, S, e - lz, sticky);
  }

  static constexpr SoftExt add_special(SoftExt a, SoftExt b) {
    if (a.is_nan() || b.is_nan()) return nan();
    if (a.is_inf()) return (b.is_inf() && b.neg_ != a.neg_) ? nan() : a;
    if (b.is_inf()) return b;
    if (a.is_zero()) return b.is_zero() ? from_parts(a.neg_ && b.neg_, 0, 0) : b;
    return a;  // b is zero
  }

  static constexpr std::partial_ordering compare(SoftExt a, SoftExt b) {
    if (a.is_nan() || b.is_nan()) return std::partial_ordering::unordered;
    if (a.is_zero() && b.is_zero()) return std::partial_ordering::equivalent;
    // Ranked magnitudes: zero below every finite value, infinity above.
    auto rank = [](SoftExt v) -> std::pair<std::int64_t, u64> {
      if (v.is_zero()) return {INT64_MIN, 0};
      if (v.is_inf()) return {INT64_MAX, 0};
      return {v.e_, v.m_};
    };
    const bool na = a.neg_ && !a.is_zero(), nb = b.neg_ && !b.is_zero();
    if (na != nb) return na ? std::partial_ordering::less : std::partial_ordering::greater;
    const auto ra = rank(a), rb = rank(b);
    std::partial_ordering mag = ra < rb   ? std::partial_ordering::less
                                : rb < ra ? std::partial_ordering::greater
                                          : std::partial_ordering::equivalent;
    if (na) {
      if (mag == std::partial_ordering::less) return std::partial_ordering::greater;
      if (mag == std::partial_ordering::greater) return std::partial_ordering::less;
    }
    return mag;
  }

  u64 m_ = 0;
  std::int32_t e_ = 0;
  bool neg_ = false;
};

inline constexpr SoftExt fabs_soft(SoftExt a) {
  return SoftExt::from_parts(false, a.significand(), a.exponent());
}

// Correctly rounded: the integer square root of a 128-bit significand
// decides the 64th bit and the remainder the rounding (a square root is never
// halfway between two 64-bit values).
SoftExt sqrt_soft_slow(SoftExt a);  // zeros, infinities, NaN, negatives
inline SoftExt sqrt_soft(SoftExt a) {
  using u64 = SoftExt::u64;
  using u128 = SoftExt::u128;
  if (!a.is_normal() || a.negative()) [[unlikely]]
    return sqrt_soft_slow(a);
  // a = N * 2^(2k) with N = significand * 2^63 or 2^64, in [2^126, 2^128).
  const std::int32_t e = a.exponent();
  const bool odd = (e & 1) != 0;
  const u128 N = static_cast<u128>(a.significand()) << (odd ? 64 : 63);
  const std::int32_t k = odd ? (e - 1) / 2 : e / 2;  // exponent of the root's leading bit
  // A double estimate from the top half (within about 2^12 units), one
  // correction by the residual (within a unit), then exact steps.
  const double top = static_cast<double>(static_cast<u64>(N >> 64));
  const double d = std::sqrt(top) * 4294967296.0;  // * 2^32
  u64 s = d >= 18446744073709551615.0 ? ~u64{0} : static_cast<u64>(d);
  {
    const u128 sq = static_cast<u128>(s) * s;
    const bool below = sq <= N;
    const u128 r = below ? N - sq : sq - N;  // < 2^80
    const double rd = static_cast<double>(static_cast<u64>(r >> 64)) * 18446744073709551616.0 +
                      static_cast<double>(static_cast<u64>(r));
    const u64 step = static_cast<u64>(rd / (2 * d));
    if (below) s = step > ~u64{0} - s ? ~u64{0} : s + step;
    else s -= step;
  }
  while (static_cast<u128>(s) * s > N) --s;
  while (s != ~u64{0} && static_cast<u128>(s + 1) * (s + 1) <= N) ++s;
  const u128 rem = N - static_cast<u128>(s) * s;
  std::int32_t ek = k;
  if (rem > s) {  // the root's fraction is above one half
    if (++s == 0) {
      s = u64{1} << 63;
      ++ek;
    }
  }
  return SoftExt::from_parts(false, s, ek);
}

// One rounding to an IEEE binary format of `bits` bits with a `mant`-bit
// significand (to nearest, ties to even), denormal results rounded once on
// their own grid; beyond the format's range, infinity.
template <class Word, int kBits, int kMant>
inline Word narrow_soft(SoftExt a) {
  using u64 = SoftExt::u64;
  constexpr int kExpBits = kBits - kMant;  // the sign takes the hidden bit's place
  constexpr int kBias = (1 << (kExpBits - 1)) - 1;
  constexpr int kMinExp = 1 - kBias;  // of the normal numbers
  constexpr Word kInf = static_cast<Word>(((Word{1} << kExpBits) - 1) << (kMant - 1));
  const Word sign = a.negative() ? static_cast<Word>(Word{1} << (kBits - 1)) : Word{0};
  if (!a.is_normal()) [[unlikely]] {
    if (a.is_nan()) return sign | kInf | static_cast<Word>(Word{1} << (kMant - 2));
    if (a.is_inf()) return sign | kInf;
    return sign;
  }
  const std::int32_t e = a.exponent();
  if (e > kBias) return sign | kInf;
  // Bits kept: kMant for a normal result, fewer below the normal range.
  const std::int32_t keep = e >= kMinExp ? kMant : e - kMinExp + kMant;
  if (keep < 0) return sign;  // below half the smallest denormal
  const u64 m = a.significand();
  const int drop = 64 - keep;
  u64 kept = drop >= 64 ? 0 : m >> drop;
  const u64 rest = drop >= 64 ? m : m << keep;  // the dropped bits, left-aligned
  constexpr u64 half = u64{1} << 63;
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  // A carry moves into the exponent field by itself, up to infinity.
  const Word bits = e >= kMinExp
                        ? static_cast<Word>((static_cast<Word>(e - kMinExp) << (kMant - 1)) + kept)
                        : static_cast<Word>(kept);
  return sign | bits;
}

inline float to_float_soft(SoftExt a) {
  return std::bit_cast<float>(narrow_soft<std::uint32_t, 32, 24>(a));
}
inline double to_double_soft(SoftExt a) {
  return std::bit_cast<double>(narrow_soft<std::uint64_t, 64, 53>(a));
}

inline SoftExt::operator float() const { return to_float_soft(*this); }
inline SoftExt::operator double() const { return to_double_soft(*this); }

// Towards zero; values outside the int32 range give INT32_MIN, as x86's
// conversion does.
inline std::int32_t to_int32_soft(SoftExt a) {
  if (!a.is_normal()) return a.is_zero() ? 0 : INT32_MIN;
  const std::int32_t e = a.exponent();
  if (e < 0) return 0;
  if (e > 31) return INT32_MIN;
  const std::int64_t mag = static_cast<std::int64_t>(a.significand() >> (63 - e));
  const std::int64_t v = a.negative() ? -mag : mag;
  if (v > INT32_MAX || v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

inline SoftExt floor_soft(SoftExt a) {
  using u64 = SoftExt::u64;
  if (!a.is_normal()) return a;
  const std::int32_t e = a.exponent();
  if (e >= 63) return a;  // an integer already
  if (e < 0) return a.negative() ? SoftExt(-1) : SoftExt::from_parts(false, 0, 0);
  const u64 frac_mask = ~u64{0} >> (e + 1);
  const u64 m = a.significand();
  if ((m & frac_mask) == 0) return a;
  const SoftExt down = SoftExt::from_parts(a.negative(), m & ~frac_mask, e);
  return a.negative() ? down - SoftExt(1) : down;
}

}  // namespace dk
