#include "report/fields.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace dk {
namespace {

constexpr int kDigits = kExpansionDigits;
// Digits that a PrintedFloat holds.
constexpr int kPrintedDigits = 8;

using u128 = unsigned __int128;

constexpr int kMinExp10 = -29;  // 5^(15 - kMinExp10) times a 24-bit m fits 128 bits
constexpr u128 kTen15 = 1000000000000000ULL;
constexpr u128 kTen16 = 10000000000000000ULL;

struct Pow5 {
  u128 p[15 - kMinExp10 + 1];
  constexpr Pow5() : p{} {
    u128 v = 1;
    for (int k = 0; k <= 15 - kMinExp10; ++k) {
      p[k] = v;
      v *= 5;
    }
  }
};
constexpr Pow5 kPow5;

// Two digits at a time.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The expansion of v (an Expansion: digits and decimal exponent x) from the
// float's own bits, in integer arithmetic, with only the first `need` digits
// filled in when need is at most 8 (the others are then '0'; every digit is
// that of the 16-digit rounding), for decimal exponents -29..38 (every float
// from 1e-29 up): with v = m 2^q and k = 15 - x, the digits are m 5^k 2^(q+k)
// rounded to an integer, half to even as to_chars rounds. Returns false for
// other exponents. For a float the 16-digit expansion never rounds up
// across a power of ten, so x is also the exponent of the exact value.
bool expand_exact(float v, int need, Expansion& e) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const int field = static_cast<int>((bits >> 23) & 0xff);
  std::uint64_t m = bits & 0x7fffff;
  int q = -149;
  if (field != 0) {
    m |= 0x800000;
    q = field - 150;
  }
  // x from the binary exponent: floor(log10(2) * (q + bits of m - 1)) is x
  // or x - 1; the exact test below moves it up where needed. The integer
  // form equals that floor for every |b2| below 1650 (floats reach 149).
  const int b2 = q + (63 - __builtin_clzll(m));
  int x = (b2 * 78913) >> 18;
  for (int tries = 0; tries < 3; ++tries, ++x) {
    if (x < kMinExp10 || x > 38) return false;
    const int k = 15 - x;
    u128 D;  // |v| 10^k rounded to an integer
    u128 T;  // and its floor
    if (k >= 0) {
      const u128 N = static_cast<u128>(m) * kPow5.p[k];
      const int shift = q + k;
      if (shift >= 0) {
        if (shift > 60) return false;  // cannot be below 10^16 then
        T = D = N << shift;
      } else {
        const int s = -shift;
        if (s >= 127) return false;
        T = N >> s;
        const u128 rem = N & ((u128{1} << s) - 1);
        const u128 half = u128{1} << (s - 1);
        D = T + ((rem > half || (rem == half && (T & 1))) ? 1 : 0);
      }
    } else {
      // |v| >= 10^16: q - j >= 0 for j = -k, and m 2^(q-j) < 2^128.
      const int j = -k;
      const int shift = q - j;
      if (shift < 0 || shift > 100) return false;
      const u128 N = static_cast<u128>(m) << shift;
      const u128 d = kPow5.p[j];
      T = N / d;
      const u128 rem = N - T * d;
      // rem / d against one half, as 2 rem against d
      D = T + ((2 * rem > d || (2 * rem == d && (T & 1))) ? 1 : 0);
    }
    if (T < kTen15) return false;  // x was too large: cannot happen from below
    if (T >= kTen16) continue;     // one more power of ten
    if (D == kTen16) {             // rounded up across a power of ten
      D = kTen15;
      ++x;
    }
    // Two halves of eight digits, each two at a time.
    const auto d64 = static_cast<std::uint64_t>(D);
    std::uint32_t hi = static_cast<std::uint32_t>(d64 / 100000000u);
    if (need <= 8) {  // the fields read no further
      for (int i = 6; i >= 0; i -= 2) {
        std::memcpy(e.dig + i, kPairs + 2 * (hi % 100), 2);
        hi /= 100;
      }
      std::memcpy(e.dig + 8, "00000000", 8);
      e.x = x;
      e.neg = (bits >> 31) != 0;
      return true;
    }
    std::uint32_t lo = static_cast<std::uint32_t>(d64 % 100000000u);
    for (int i = 6; i >= 0; i -= 2) {
      const std::uint32_t rh = hi % 100, rl = lo % 100;
      hi /= 100;
      lo /= 100;
      std::memcpy(e.dig + i, kPairs + 2 * rh, 2);
      std::memcpy(e.dig + 8 + i, kPairs + 2 * rl, 2);
    }
    e.x = x;
    e.neg = (bits >> 31) != 0;
    return true;
  }
  return false;
}

// v finite and non-zero; digits from need on may read '0' (see expand_exact).
Expansion expand(float v, int need) {
  Expansion e;
  if (expand_exact(v, need, e)) return e;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                                 std::chars_format::scientific, kDigits - 1);
  const char* p = buf;
  e.neg = (*p == '-');
  if (e.neg) ++p;
  // p: "d.ddddddddddddddde[+-]dd[d]"
  e.dig[0] = p[0];
  std::memcpy(e.dig + 1, p + 2, kDigits - 1);
  p += kDigits + 1;  // at 'e'
  const bool xneg = (p[1] == '-');
  int x = 0;
  for (const char* q = p + 2; q < res.ptr; ++q) x = x * 10 + (*q - '0');
  e.x = xneg ? -x : x;
  return e;
}

// The leading eight digits of the 16-digit expansion as an integer, for
// |v| from 10^-2 to below 10^16 (the values of most reports: coordinates,
// estimates, variances): the same rounding as expand_exact, of products
// that fit 64 bits (m 5^k with k at most 17). False elsewhere.
constexpr std::uint64_t kTen15u = 1000000000000000ULL;
constexpr std::uint64_t kTen16u = 10000000000000000ULL;
constexpr int kLeadMaxK = 17;  // 5^17 times a 24-bit m stays below 2^64

bool lead_exact(float v, std::uint32_t& lead, int& xout) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const int field = static_cast<int>((bits >> 23) & 0xff);
  if (field == 0) return false;  // subnormal (and zero): far below 10^-2
  const std::uint64_t m = (bits & 0x7fffff) | 0x800000;
  const int q = field - 150;
  const int b2 = q + 23;
  int x = (b2 * 78913) >> 18;  // x or x - 1, as in expand_exact
  for (int tries = 0; tries < 2; ++tries, ++x) {
    const int k = 15 - x;
    if (k < 0 || k > kLeadMaxK) return false;
    const std::uint64_t N = m * static_cast<std::uint64_t>(kPow5.p[k]);
    const int shift = q + k;
    std::uint64_t T, D;
    if (shift >= 0) {
      // |v| 10^k below 10^17 here (x at least that of v minus one), so
      // the shift keeps every bit.
      T = D = N << shift;
    } else {
      const int s = -shift;  // below 64: the result is at least 10^14
      T = N >> s;
      const std::uint64_t rem = N & ((std::uint64_t{1} << s) - 1);
      const std::uint64_t half = std::uint64_t{1} << (s - 1);
      D = T + ((rem > half || (rem == half && (T & 1))) ? 1 : 0);
    }
    if (T < kTen15u) return false;  // cannot happen
    if (T >= kTen16u) continue;     // one more power of ten
    if (D == kTen16u) {
      D = kTen15u;
      ++x;
    }
    lead = static_cast<std::uint32_t>(D / 100000000u);
    xout = x;
    return true;
  }
  return false;
}

// Eight decimal digits of v (below 10^8), leading zeros included.
void put8(char* p, std::uint32_t v) {
  const std::uint32_t hi = v / 10000, lo = v % 10000;
  std::memcpy(p, kPairs + 2 * (hi / 100), 2);
  std::memcpy(p + 2, kPairs + 2 * (hi % 100), 2);
  std::memcpy(p + 4, kPairs + 2 * (lo / 100), 2);
  std::memcpy(p + 6, kPairs + 2 * (lo % 100), 2);
}

constexpr std::uint32_t kPow10u32[] = {1,      10,      100,      1000,     10000,
                                       100000, 1000000, 10000000, 100000000};

// Keep the first n digits, rounding half away from zero on the digit cut
// off. Returns true when the carry ran out of the first digit; the digits
// are then 1 followed by zeros.
bool round_at(char* dig, int n) {
  if (n >= kDigits || dig[n] < '5') return false;
  int i = n - 1;
  while (i >= 0 && dig[i] == '9') dig[i--] = '0';
  if (i >= 0) {
    ++dig[i];
    return false;
  }
  dig[0] = '1';
  return true;
}

char* fill(char* p, char c, int n) {
  if (n > 0) {
    std::memset(p, c, static_cast<std::size_t>(n));
    p += n;
  }
  return p;
}

// Exponent as sign and two digits; a float's decimal exponent never needs
// more (its range is 10^-45 to 10^39).
char* put_exponent(char* p, int x) {
  *p++ = x < 0 ? '-' : '+';
  const int a = x < 0 ? -x : x;
  std::memcpy(p, kPairs + 2 * (a % 100), 2);
  return p + 2;
}

// Digits of |v| into the end of buf; returns the first digit.
char* int_digits(char* end, std::int32_t v) {
  std::uint32_t a = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char* p = end;
  do {
    *--p = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  if (v < 0) *--p = '-';
  return p;
}

}  // namespace

char* put_I(char* p, std::int32_t v, int w) {
  // The digits right-aligned in 16 columns of blanks, so that a field of up
  // to 16 columns is one fixed-size move.
  char buf[16];
  std::memset(buf, ' ', sizeof buf);
  char* const end = buf + sizeof buf;
  const char* s = int_digits(end, v);
  const int len = static_cast<int>(end - s);
  if (len > w) return fill(p, '*', w);
  if (w <= 16) {
    if (w >= 8) {
      std::memcpy(p, end - w, 8);
      std::memcpy(p + w - 8, end - 8, 8);
    } else {
      for (int i = 0; i < w; ++i) p[i] = end[i - w];
    }
    return p + w;
  }
  p = fill(p, ' ', w - len);
  std::memcpy(p, s, static_cast<std::size_t>(len));
  return p + len;
}

char* put_grid_int(char* p, std::int32_t v) {
  char buf[12];
  char* const end = buf + sizeof buf;
  const char* s = int_digits(end, v);
  const int len = static_cast<int>(end - s);
  for (int i = 0; i < len; ++i) p[i] = s[i];
  return p + len;
}

namespace {

// Ew.d of v with x its expansion to at least d + 1 digits (unused where v
// is zero or not finite).
char* put_E_from(char* p, float v, Expansion x, int w, int d) {
  if (!std::isfinite(v)) return fill(p, '*', w);
  char digits[kDigits];
  bool neg = false;
  int e = 0;  // v = 0.d1d2... * 10^e
  if (v == 0) {
    std::memset(digits, '0', kDigits);
  } else {
    neg = x.neg;
    e = x.x + 1;
    if (round_at(x.dig, d)) ++e;
    std::memcpy(digits, x.dig, kDigits);
  }
  const int len = (neg ? 1 : 0) + 1 + d + 4;
  if (len > w) return fill(p, '*', w);
  p = fill(p, ' ', w - len);
  if (neg) *p++ = '-';
  *p++ = '.';
  const int kept = d < kDigits ? d : kDigits;
  std::memcpy(p, digits, static_cast<std::size_t>(kept));
  p = fill(p + kept, '0', d - kept);
  *p++ = 'E';
  return put_exponent(p, e);
}

// The GRID.OUT text of v with x its expansion to at least 8 digits (unused
// where v is zero or not finite).
char* put_grid_float_from(char* p, float v, Expansion x) {
  if (std::isnan(v)) {
    std::memcpy(p, "NaN", 3);
    return p + 3;
  }
  if (std::isinf(v)) {
    if (v < 0) *p++ = '-';
    std::memcpy(p, "Infinity", 8);
    return p + 8;
  }
  if (v == 0) {  // negative zero too
    std::memcpy(p, "0.000000E+00", 12);
    return p + 12;
  }
  if (x.neg) *p++ = '-';
  // The form follows the exponent of v before rounding.
  const bool fixed = x.x >= 0 && x.x <= 6;
  if (round_at(x.dig, 7)) ++x.x;
  if (fixed) {
    // 7 significant digits, then zeros: x+1 before the point, 6 after.
    char sig[14];
    std::memcpy(sig, x.dig, 7);
    std::memset(sig + 7, '0', sizeof sig - 7);
    const auto ip = static_cast<std::size_t>(x.x + 1);
    std::memcpy(p, sig, ip);
    p += ip;
    *p++ = '.';
    std::memcpy(p, sig + ip, 6);
    return p + 6;
  }
  *p++ = x.dig[0];
  *p++ = '.';
  std::memcpy(p, x.dig + 1, 6);
  p += 6;
  *p++ = 'E';
  return put_exponent(p, x.x);
}

// Finite and not zero: the magnitude's bits from the least subnormal up to
// the largest float.
bool has_digits(float v) {
  const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(v) & 0x7fffffffu;
  return magnitude - 1 < 0x7f7fffffu;
}

}  // namespace

PrintedFloat::PrintedFloat(float value) : v(value) {
  if (!has_digits(v)) return;
  neg = std::signbit(v);
  if (lead_exact(v, lead, x)) return;
  const Expansion e = expand(v, kPrintedDigits);
  lead = 0;
  for (int i = 0; i < kPrintedDigits; ++i)
    lead = lead * 10 + static_cast<std::uint32_t>(e.dig[i] - '0');
  x = e.x;
}

char* put_E(char* p, float v, int w, int d) {
  // d digits and the one rounded off
  return put_E_from(p, v, has_digits(v) ? expand(v, d + 1) : Expansion{}, w, d);
}

namespace {

// q of the eight digits in lead, rounded half away from zero on the next
// one (as round_at): lead / 10^(8 - d) with its remainder against one half.
// Constant divisors for each d.
template <int d>
std::uint32_t rounded_lead(std::uint32_t lead) {
  return (lead + 5 * kPow10u32[7 - d]) / kPow10u32[8 - d];
}
std::uint32_t rounded_lead(std::uint32_t lead, int d) {
  switch (d) {
    case 0: return rounded_lead<0>(lead);
    case 1: return rounded_lead<1>(lead);
    case 2: return rounded_lead<2>(lead);
    case 3: return rounded_lead<3>(lead);
    case 4: return rounded_lead<4>(lead);
    case 5: return rounded_lead<5>(lead);
    case 6: return rounded_lead<6>(lead);
    default: return rounded_lead<7>(lead);
  }
}

// n (at most 32) characters from src to p, in fixed-size moves.
void copy_short(char* p, const char* src, int n) {
  if (n >= 16) {
    std::memcpy(p, src, 16);
    std::memcpy(p + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(p, src, 8);
    std::memcpy(p + n - 8, src + n - 8, 8);
  } else {
    for (int i = 0; i < n; ++i) p[i] = src[i];
  }
}

}  // namespace

char* put_E(char* p, const PrintedFloat& v, int w, int d) {
  if (d + 1 > kPrintedDigits || d < 0) return put_E(p, v.v, w, d);
  if (!has_digits(v.v)) return put_E_from(p, v.v, Expansion{}, w, d);
  std::uint32_t q = rounded_lead(v.lead, d);
  int e = v.x + 1;
  if (q == kPow10u32[d]) {  // the carry ran out of the first digit
    q = kPow10u32[d > 0 ? d - 1 : 0];
    ++e;
  }
  const int len = (v.neg ? 1 : 0) + 1 + d + 4;
  if (len > w) return fill(p, '*', w);
  // The field right-aligned at the end of t, then w characters of it out.
  constexpr int kRoom = 32;
  if (w > kRoom) p = fill(p, ' ', w - kRoom), w = kRoom;
  char t[kRoom];
  std::memset(t, ' ', kRoom);
  char* f = t + kRoom - len;
  if (v.neg) *f++ = '-';
  *f++ = '.';
  if (d == 4) {  // the grid lines' fields: two pairs
    std::memcpy(f, kPairs + 2 * (q / 100), 2);
    std::memcpy(f + 2, kPairs + 2 * (q % 100), 2);
  } else {
    char digits[8];
    put8(digits, q);
    copy_short(f, digits + 8 - d, d);
  }
  f += d;
  *f++ = 'E';
  put_exponent(f, e);
  copy_short(p, t + kRoom - w, w);
  return p + w;
}

char* put_grid_float(char* p, float v) {
  // 7 digits and the one rounded off
  return put_grid_float_from(p, v, has_digits(v) ? expand(v, 8) : Expansion{});
}

namespace {

// A grid float's seven digits, rounded half away from zero on the eighth
// as round_at, in sig[1..7] with zeros after; the form (fixed or with an
// exponent) follows the exponent before rounding, x the one after.
struct GridDigits {
  char sig[16];
  int x;
  bool fixed;
};

GridDigits grid_digits(const PrintedFloat& v) {
  GridDigits g;
  std::uint32_t q = rounded_lead<7>(v.lead);
  g.x = v.x;
  g.fixed = g.x >= 0 && g.x <= 6;
  if (q == 10000000u) {
    q = 1000000u;
    ++g.x;
  }
  put8(g.sig, q);
  std::memset(g.sig + 8, '0', 8);
  return g;
}

}  // namespace

char* put_grid_float(char* p, const PrintedFloat& v) {
  if (!has_digits(v.v)) return put_grid_float_from(p, v.v, Expansion{});
  if (v.neg) *p++ = '-';
  const GridDigits g = grid_digits(v);
  const char* sig = g.sig;
  const int x = g.x;
  if (g.fixed) {
    // x + 1 digits (at most 8) before the point, 6 after, zeros past the
    // seventh digit.
    const int ip = x + 1;
    char t[16];
    std::memcpy(t, sig + 1, 8);
    t[ip] = '.';
    std::memcpy(t + ip + 1, sig + 1 + ip, 6);
    const int n = ip + 7;  // 8 to 15
    std::memcpy(p, t, 8);
    std::memcpy(p + n - 8, t + n - 8, 8);
    return p + n;
  }
  *p++ = sig[1];
  *p++ = '.';
  std::memcpy(p, sig + 2, 6);
  p += 6;
  *p++ = 'E';
  return put_exponent(p, x);
}

void put_int16(char* p, std::int32_t v) {
  char t[16];
  std::memset(t, ' ', sizeof t);
  std::uint32_t a = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char* s = t + sizeof t;
  while (a >= 100) {
    s -= 2;
    std::memcpy(s, kPairs + 2 * (a % 100), 2);
    a /= 100;
  }
  if (a >= 10) {
    s -= 2;
    std::memcpy(s, kPairs + 2 * a, 2);
  } else {
    *--s = static_cast<char>('0' + a);
  }
  if (v < 0) *--s = '-';
  std::memcpy(p, t, sizeof t);
}

// A PrintedFloat has digits exactly where its lead is set (at least 10^7).

// The fixed-size fields below are stored straight into place, never built
// apart and copied: a copy that loads bytes just stored piecemeal waits for
// those stores to finish.

// The first n bytes of w, lowest first, to p.
template <int n>
void put_bytes(char* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, n);
  } else {
    for (int i = 0; i < n; ++i) p[i] = static_cast<char>(w >> (8 * i));
  }
}

// Eight decimal digits of v (below 10^8) as the bytes of a word, first
// digit in the lowest byte, worked out in the register: v as two groups of
// four digits, each group as two pairs, each pair as two digits; every
// quotient by a multiply and shift, exact for its range (x * 5243 >> 19 is
// x / 100 for x below 43699, x * 103 >> 10 is x / 10 for x below 179), and
// no lane's product reaches the next lane.
std::uint64_t digits8(std::uint32_t v) {
  std::uint64_t x = (v / 10000u) | (std::uint64_t{v % 10000u} << 32);
  const std::uint64_t hundreds = ((x * 5243) >> 19) & 0x0000007f0000007fULL;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000f000f000f000fULL;
  x = tens | ((x - tens * 10) << 8);
  return x + 0x3030303030303030ULL;
}

void put_E15_4(char* p, const PrintedFloat& v) {
  if (v.lead == 0) {
    put_E(p, v, 15, 4);
    return;
  }
  // As put_E(PrintedFloat) at d = 4: the field is at most 10 characters,
  // so 5 or 6 blanks lead and the sign, if any, takes the sixth column.
  std::uint32_t q = rounded_lead<4>(v.lead);
  int e = v.x + 1;
  if (q == 10000u) {
    q = 1000u;
    ++e;
  }
  std::memcpy(p, "      .", 8);  // the eighth byte is overwritten below
  if (v.neg) p[5] = '-';
  std::memcpy(p + 7, kPairs + 2 * (q / 100), 2);
  std::memcpy(p + 9, kPairs + 2 * (q % 100), 2);
  p[11] = 'E';
  put_exponent(p + 12, e);
}

void put_grid_float16(char* p, const PrintedFloat& v) {
  if (v.lead == 0) {
    char t[24];
    std::memset(t, ' ', sizeof t);
    char g[kGridFloatMax];
    const int len = static_cast<int>(put_grid_float(g, v) - g);
    std::memcpy(t + 16 - len, g, static_cast<std::size_t>(len));
    std::memcpy(p, t, 16);
    return;
  }
  // As put_grid_float(PrintedFloat), built from its end: in the fixed form
  // the point is always at column 10 (6 decimals after it) and the x + 1
  // digits before it end there; else d.ddddddE+ee takes the last 13. The
  // seven digits (as grid_digits rounds them) then zeros, as words: d[0..7]
  // in `lo`, zeros in `hi`.
  std::uint32_t q = rounded_lead<7>(v.lead);
  int x = v.x;
  const bool fixed = x >= 0 && x <= 6;
  if (q == 10000000u) {
    q = 1000000u;
    ++x;
  }
  const std::uint64_t lo = (digits8(q) >> 8) | (std::uint64_t{'0'} << 56);
  constexpr std::uint64_t hi = 0x3030303030303030ULL;
  std::memset(p, ' ', 16);
  if (fixed) {
    const int ip = x + 1;  // 1 to 8
    // Eight digits from column 9 - ip: the ip before the point, the rest
    // overwritten by the point and the decimals d[ip .. ip + 5].
    put_bytes<8>(p + 9 - ip, lo);
    p[9] = '.';
    const int shift = 8 * ip;
    const std::uint64_t decimals = ip == 8 ? hi : (lo >> shift) | (hi << (64 - shift));
    put_bytes<4>(p + 10, decimals);
    put_bytes<2>(p + 14, decimals >> 32);
    if (v.neg) p[8 - ip] = '-';
  } else {
    if (v.neg) p[3] = '-';
    p[4] = static_cast<char>(lo);
    p[5] = '.';
    const std::uint64_t rest = lo >> 8;  // d[1 ..]
    put_bytes<4>(p + 6, rest);
    put_bytes<2>(p + 10, rest >> 32);
    p[12] = 'E';
    put_exponent(p + 13, x);
  }
}

void append_I(std::string& out, std::int32_t v, int w) {
  if (w <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w));
  put_I(out.data() + at, v, w);
}

void append_E(std::string& out, float v, int w, int d) {
  if (w <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w));
  put_E(out.data() + at, v, w, d);
}

void append_grid_float(std::string& out, float v) {
  char buf[kGridFloatMax];
  const char* end = put_grid_float(buf, v);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

}  // namespace dk
