// Number fields of the printed report and number texts of GRID.OUT.
#include "report/fields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string I(std::int32_t v, int w) {
  std::string s = "<";
  dk::append_I(s, v, w);
  return s.substr(1);
}
std::string E(float v, int w, int d) {
  std::string s = "<";
  dk::append_E(s, v, w, d);
  return s.substr(1);
}
std::string G(float v) {
  std::string s = "<";
  dk::append_grid_float(s, v);
  return s.substr(1);
}
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// The same texts from the digits worked out once.
std::string E_printed(const dk::PrintedFloat& v, int w, int d) {
  char b[64];
  return std::string(b, dk::put_E(b, v, w, d));
}
std::string G_printed(const dk::PrintedFloat& v) {
  char b[dk::kGridFloatMax];
  return std::string(b, dk::put_grid_float(b, v));
}

TEST(IntegerField, RightAlignedOrAsterisks) {
  struct {
    std::int32_t v;
    int w;
    std::string want;
  } cases[] = {
      {12345, 4, "****"},
      {1234, 4, "1234"},
      {-7, 15, sp(13) + "-7"},
      {0, 4, "   0"},
      {-123, 4, "-123"},
      {-1234, 4, "****"},
      {INT32_MIN, 11, "-2147483648"},
      {INT32_MIN, 10, "**********"},
      {INT32_MAX, 15, sp(5) + "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(I(c.v, c.w), c.want) << c.v << " I" << c.w;
}

TEST(ExponentField, Examples) {
  struct {
    float v;
    int w, d;
    std::string want;
  } cases[] = {
      {12.5f, 15, 4, sp(6) + ".1250E+02"},
      {-0.000123f, 10, 3, " -.123E-03"},
      {0.0f, 15, 4, sp(6) + ".0000E+00"},
      {-0.0f, 15, 4, sp(6) + ".0000E+00"},
      {1.0625f, 15, 4, sp(6) + ".1063E+01"},  // cut-off 5 rounds up
      {9.9996f, 10, 3, "  .100E+02"},         // carry out of the first digit
      {-73057.0f, 15, 4, sp(5) + "-.7306E+05"},
      {99999.9921875f, 15, 4, sp(6) + ".1000E+06"},
      {0.99995f, 15, 4, sp(6) + ".9999E+00"},  // the float is 0.99994999...
      {0.5f, 15, 3, sp(7) + ".500E+00"},
      {1.4e-45f, 15, 4, sp(6) + ".1401E-44"},  // smallest denormal
      {FLT_MAX, 15, 4, sp(6) + ".3403E+39"},
      {-FLT_MAX, 10, 4, "-.3403E+39"},  // exactly the width
      {-12.5f, 9, 4, "*********"},      // one too wide
      {1.0f, 13, 7, sp(1) + ".1000000E+01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(E(c.v, c.w, c.d), c.want) << c.v << " E" << c.w << "." << c.d;
}

TEST(GridFloat, Examples) {
  struct {
    float v;
    const char* want;
  } cases[] = {
      {123.456f, "123.456000"},
      {1234567.8f, "1234568.000000"},
      {99999.9921875f, "99999.990000"},
      {125.0f, "125.000000"},
      {0.5f, "5.000000E-01"},
      {0.0f, "0.000000E+00"},
      {-0.0f, "0.000000E+00"},
      {12345678.0f, "1.234568E+07"},
      {-0.35f, "-3.500000E-01"},
      {0.35f, "3.500000E-01"},
      {-0.5f, "-5.000000E-01"},
      {1.0f, "1.000000"},              // lowest fixed form
      {0.99999994f, "9.999999E-01"},   // largest float below 1
      {9999999.0f, "9999999.000000"},  // highest fixed form
      {10000000.0f, "1.000000E+07"},
      {9999999.5f, "1.000000E+07"},     // that float is 1e7 exactly
      {1299999.5f, "1300000.000000"},   // carry through the digits
      {999999.9375f, "999999.900000"},  // 7 digits, then zeros
      {-1.5f, "-1.500000"},
      {0.01f, "1.000000E-02"},     // 0.0099999997...: carry out
      {1e11f, "1.000000E+11"},     // 99999997952: carry out
      {1.4e-45f, "1.401298E-45"},  // smallest denormal
      {-1.1754944e-38f, "-1.175494E-38"},
      {FLT_MAX, "3.402823E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(G(c.v), c.want) << c.v;
}

// --- Independent slow reference ------------------------------------------

// 16 significant digits of |v| as an integer in [1e15, 1e16) and its
// exponent: |v| ~ M * 10^(X-15).
void digits16(float v, std::uint64_t& M, int& X) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15e", std::fabs(static_cast<double>(v)));
  M = 0;
  for (const char* p = b; *p != 'e'; ++p)
    if (*p != '.') M = M * 10 + static_cast<std::uint64_t>(*p - '0');
  X = std::atoi(std::strchr(b, 'e') + 1);
}

std::uint64_t pow10u(int n) {
  std::uint64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// M rounded half away from zero to n digits; X raised on a carry out.
std::uint64_t round_to(std::uint64_t M, int& X, int n) {
  const std::uint64_t div = pow10u(16 - n);
  std::uint64_t q = M / div;
  if ((M % div) * 2 >= div) ++q;
  if (q == pow10u(n)) {
    q /= 10;
    ++X;
  }
  return q;
}

std::string ref_E(float v, int w, int d) {
  std::string s;
  if (v == 0) {
    s.assign(".").append(static_cast<std::size_t>(d), '0').append("E+00");
  } else {
    std::uint64_t M;
    int X;
    digits16(v, M, X);
    const std::uint64_t q = round_to(M, X, d);
    char b[64];
    std::snprintf(b, sizeof b, "%s.%0*" PRIu64 "E%c%02d", v < 0 ? "-" : "", d, q,
                  X + 1 < 0 ? '-' : '+', std::abs(X + 1));
    s = b;
  }
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return sp(w - static_cast<int>(s.size())) + s;
}

std::string ref_grid(float v) {
  if (v == 0) return "0.000000E+00";
  // Exponent of the exact value, from its full expansion.
  char exact[256];
  std::snprintf(exact, sizeof exact, "%.150e", std::fabs(static_cast<double>(v)));
  const int X0 = std::atoi(std::strchr(exact, 'e') + 1);
  std::uint64_t M;
  int X;
  digits16(v, M, X);
  const std::uint64_t q = round_to(M, X, 7);  // value = q * 10^(X-6)
  const char* sign = v < 0 ? "-" : "";
  char b[64];
  if (X0 >= 0 && X0 <= 6) {
    const std::uint64_t S = q * pow10u(X);  // value * 10^6
    std::snprintf(b, sizeof b, "%s%" PRIu64 ".%06" PRIu64, sign, S / 1000000, S % 1000000);
  } else {
    std::snprintf(b, sizeof b, "%s%" PRIu64 ".%06" PRIu64 "E%c%02d", sign, q / 1000000, q % 1000000,
                  X < 0 ? '-' : '+', std::abs(X));
  }
  return b;
}

// The floats on both sides of every power of ten, of either sign: where a
// printed number's digit count and exponent change.
void add_around_powers_of_ten(std::vector<float>& vs) {
  for (int k = -45; k <= 38; ++k) {
    float f = static_cast<float>(std::pow(10.0L, k));
    for (int s = 0; s < 4; ++s) f = std::nextafter(f, 0.0f);
    for (int s = 0; s < 8; ++s, f = std::nextafter(f, INFINITY)) {
      vs.push_back(f);
      vs.push_back(-f);
    }
  }
}

// Random bit patterns cover every binade evenly; the neighbours of the
// powers of ten are where carries and form changes happen.
TEST(NumberTexts, AgreeWithSlowReference) {
  std::mt19937 rng(20240611);
  std::vector<float> vs;
  for (int i = 0; i < 400000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f)) vs.push_back(f);
  }
  add_around_powers_of_ten(vs);
  // From 10^-2 to 10^16 the eight leading digits are worked out in 64 bits:
  // halfway cases of the 16-digit rounding there (m 2^-(k+1), m odd, with
  // 10^(15-k) <= v < 10^(16-k)) and long expansions of full mantissas.
  for (std::uint32_t m = 2623; m < 20000; m += 2)
    vs.push_back(std::ldexp(static_cast<float>(m), -18));
  for (std::uint32_t m = 65537; m < 85537; m += 2)
    vs.push_back(std::ldexp(static_cast<float>(m), -16));
  for (std::uint32_t m = 1; m < 4000; m += 2)
    vs.push_back(std::ldexp(static_cast<float>(0xffffff - m), -27));
  int bad = 0;
  for (std::size_t i = 0; i < vs.size() && bad < 10; ++i) {
    const float v = vs[i];
    const int d = 1 + static_cast<int>(i % 9);  // both sides of 8 digits read
    const std::string e = E(v, 15, d), er = ref_E(v, 15, d);
    const std::string g = G(v), gr = ref_grid(v);
    const dk::PrintedFloat printed = v;
    if (e != er || g != gr || E_printed(printed, 15, d) != er || G_printed(printed) != gr) {
      ++bad;
      ADD_FAILURE() << std::hexfloat << v << " E15." << d << ": '" << e << "' want '" << er
                    << "'; grid '" << g << "' want '" << gr << "'";
    }
  }
}

// The grid node's fixed-size fields against the general ones, on the same
// kind of sample (bench/fields_exhaustive runs every bit pattern).
TEST(NumberTexts, FixedSizeFieldsAgree) {
  std::mt19937 rng(20261225);
  std::vector<float> vs = {0.0f,        -0.0f,       INFINITY,      -INFINITY, NAN,
                           9999999.5f,  -9999999.5f, 999999.94f,    1.0f,      0.99999997f,
                           9.99995e-3f, 1.4e-45f,    -3.4028235e38f};
  for (int i = 0; i < 200000; ++i)
    vs.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
  add_around_powers_of_ten(vs);
  int bad = 0;
  for (const float v : vs) {
    char e[15], g[16];
    dk::put_E15_4(e, v);
    dk::put_grid_float16(g, v);
    const std::string gw = G(v);
    const std::string gr = sp(16 - static_cast<int>(gw.size())) + gw;
    if (std::string(e, 15) != E(v, 15, 4) || std::string(g, 16) != gr) {
      ADD_FAILURE() << std::hexfloat << v << ": '" << std::string(e, 15) << "' want '"
                    << E(v, 15, 4) << "'; grid '" << std::string(g, 16) << "' want '" << gr << "'";
      if (++bad == 10) break;
    }
  }
}

TEST(IntegerField, SixteenColumnsServeBothTexts) {
  for (const std::int32_t v :
       {0, 7, -7, 10, 99, 100, -100, 123456789, 1000000000, INT32_MAX, INT32_MIN}) {
    char t[16];
    dk::put_int16(t, v);
    char g[dk::kGridIntMax];
    const std::string text(g, dk::put_grid_int(g, v));
    EXPECT_EQ(std::string(t, 16), sp(16 - static_cast<int>(text.size())) + text) << v;
  }
}

// Values without digits print alike from either form.
TEST(NumberTexts, PrintedFloatOfValuesWithoutDigits) {
  for (const float v : {0.0f, -0.0f, INFINITY, -INFINITY, NAN}) {
    for (const int d : {4, 7, 9}) EXPECT_EQ(E_printed(v, 15, d), E(v, 15, d)) << v;
    EXPECT_EQ(G_printed(v), G(v)) << v;
  }
}

}  // namespace
