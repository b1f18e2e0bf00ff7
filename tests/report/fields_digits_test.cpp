// The 16 digits behind every E field and GRID.OUT number. From 1e-29 up they
// come from the float's own bits, checked against the correctly rounded
// expansion of to_chars: random floats, neighbours of powers of ten, and
// halfway cases. Below, the fields use to_chars themselves, so they are
// checked against expansions worked out apart.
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

// Where the digits are worked out from the bits.
bool from_bits(float v) { return std::fabs(v) >= 1e-29f; }

TEST(FieldDigits, SameAsTheCorrectlyRoundedExpansion) {
  std::mt19937 rng(3);
  for (int t = 0; t < 200000; ++t) {
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    if ((bits & 0x7f800000u) == 0x7f800000u) bits ^= 0x40000000u;  // no inf or NaN
    const float v = std::bit_cast<float>(bits);
    if (!from_bits(v)) continue;
    ASSERT_EQ(actual(v), expected(v)) << std::hex << bits;
  }
  // Either side of each power of ten from 1e-29 up.
  for (int x = -29; x <= 38; ++x) {
    const float p = std::strtof(("1e" + std::to_string(x)).c_str(), nullptr);
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)}) {
      if (from_bits(v) && std::isfinite(v)) {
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

TEST(FieldDigits, BelowTenToTheMinus29) {
  // The exact binary values, expanded by hand to 16 digits and rounded.
  struct Case {
    std::uint32_t bits;
    const char* field;
  };
  const Case cases[] = {
      {0x00000001u, "   .1401298464324817E-44"},  // 1.4012984643248170709e-45
      {0x007fffffu, "   .1175494210692441E-37"},  // 1.1754942106924410754e-38
      {0x00800000u, "   .1175494350822288E-37"},  // 1.1754943508222875079e-38: up
      {0x80005bfeu, "  -.3300057883484944E-40"},  // -3.3000578834849442020e-41
      {0x0da24260u, "   .1000000003171077E-29"},  // 1.0000000031710768509e-30: up
      {0x0f4a9f0cu, "   .9990000242327645E-29"},  // 9.9900002423276454085e-30
  };
  for (const Case& c : cases) {
    const float v = std::bit_cast<float>(c.bits);
    ASSERT_FALSE(from_bits(v));
    EXPECT_EQ(actual(v), c.field) << std::hex << c.bits;
  }
}

}  // namespace
}  // namespace dk
