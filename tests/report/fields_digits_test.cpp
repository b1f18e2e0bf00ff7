// The 16 digits behind every E field and GRID.OUT number, from the float's
// own bits, against the correctly rounded expansion of to_chars: random
// floats of every exponent, neighbours of powers of ten, and halfway cases.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "report/fields.h"

namespace dk {
namespace {

// ".d1...d16E+ee" from to_chars' "d.ddd...e+xx": what put_E(v, 24, 16) writes.
std::string expected(float v) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                               std::chars_format::scientific, 15);
  const std::string t(buf, r.ptr);
  std::string out;
  std::size_t i = 0;
  if (t[0] == '-') {
    out += '-';
    i = 1;
  }
  out += '.';
  out += t[i];
  out += t.substr(i + 2, 15);
  const int x = std::stoi(t.substr(t.find('e') + 1)) + 1;
  const int a = x < 0 ? -x : x;
  out += 'E';
  out += x < 0 ? '-' : '+';
  out += static_cast<char>('0' + a / 10);
  out += static_cast<char>('0' + a % 10);
  return std::string(24 - out.size(), ' ') + out;
}

std::string actual(float v) {
  char buf[32];
  return std::string(buf, put_E(buf, v, 24, 16));
}

TEST(FieldDigits, SameAsTheCorrectlyRoundedExpansion) {
  std::mt19937 rng(3);
  for (int t = 0; t < 200000; ++t) {
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    if ((bits & 0x7f800000u) == 0x7f800000u) bits ^= 0x40000000u;  // no inf or NaN
    const float v = std::bit_cast<float>(bits);
    if (v == 0) continue;
    ASSERT_EQ(actual(v), expected(v)) << std::hex << bits;
  }
  // Either side of each power of ten that floats reach.
  for (int x = -45; x <= 38; ++x) {
    const float p = std::strtof(("1e" + std::to_string(x)).c_str(), nullptr);
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)}) {
      if (v != 0 && std::isfinite(v)) {
        ASSERT_EQ(actual(v), expected(v)) << v;
      }
    }
  }
  // m 2^-20 with odd m: 17 significant digits ending in 5, a tie at 16.
  for (std::uint32_t m = 101; m < 20000; m += 2) {
    const float v = std::ldexp(static_cast<float>(m), -20);
    ASSERT_EQ(actual(v), expected(v)) << m;
  }
}

}  // namespace
}  // namespace dk
