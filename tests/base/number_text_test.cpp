// Number texts outside the program's fields: each precision form gives
// printf's bytes (the helpers it replaced were printf calls), the shortest
// forms read back as the value, the plain ones never take an exponent.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/number_text.h"

namespace dk {
namespace {

std::string printed(const char* format, int precision, double v) {
  std::vector<char> buf(2000);
  std::snprintf(buf.data(), buf.size(), format, precision, v);
  return buf.data();
}

std::vector<double> awkward_values() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0,
                           -0.0,
                           0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.125,
                           1e-5,
                           9.9995e-5,
                           1e-4,
                           99999.5,
                           123456.5,
                           1e7,
                           1e15,
                           1e16,
                           1e17,
                           1e21,
                           1e22,
                           1e300,
                           -1e300,
                           5e-324,
                           2.2250738585072014e-308,
                           std::numeric_limits<double>::max(),
                           3.4028234663852886e38,
                           1.1754943508222875e-38,
                           0.1,
                           1.0 / 3,
                           2.0 / 3,
                           -7.0 / 9,
                           1048576.25,
                           4503599627370497.0,
                           inf,
                           -inf,
                           std::nan(""),
                           -std::nan("")};
  std::mt19937_64 rng(33);
  std::uniform_real_distribution<double> exponent(-40, 40), mantissa(-10, 10);
  for (int k = 0; k < 4000; ++k) v.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  return v;
}

TEST(NumberText, PrecisionFormsAsPrintf) {
  for (double v : awkward_values()) {
    for (int digits : {1, 3, 4, 5, 6, 9, 17})
      ASSERT_EQ(significant_text(v, digits), printed("%.*g", digits, v)) << v << " " << digits;
    for (int decimals : {0, 1, 2, 6, 20})
      ASSERT_EQ(fixed_text(v, decimals), printed("%.*f", decimals, v)) << v << " " << decimals;
  }
  // The plainest forms at both ends of the range: every digit, nothing cut.
  EXPECT_EQ(fixed_text(std::numeric_limits<double>::max(), 0).size(), 309u);
  EXPECT_EQ(fixed_text(-5e-324, 1074), printed("%.*f", 1074, -5e-324));
}

TEST(NumberText, ShortestReadsBack) {
  for (double v : awkward_values()) {
    const std::string d = shortest_text(v);
    const std::string plain = plain_shortest_text(v);
    std::string appended = "x";
    append_shortest(appended, v);
    EXPECT_EQ(appended, "x" + d);
    if (!std::isfinite(v)) {
      EXPECT_EQ(plain, d);
      continue;
    }
    EXPECT_EQ(plain.find_first_of("eE"), std::string::npos) << plain;
    for (const std::string& text : {d, plain}) {
      double back = 0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
      EXPECT_EQ(back, v) << text;
    }
    const float f = static_cast<float>(v);
    const std::string t = shortest_text(f);
    std::string appended_f;
    append_shortest(appended_f, f);
    EXPECT_EQ(appended_f, t);
    float back_f = 0;
    std::from_chars(t.data(), t.data() + t.size(), back_f);
    EXPECT_EQ(back_f, f) << t;
  }
}

TEST(NumberText, ShortestCases) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string got, want;
  } cases[] = {
      {shortest_text(0.1), "0.1"},
      {shortest_text(0.1f), "0.1"},
      {shortest_text(1e22), "1e+22"},
      {shortest_text(-0.0), "-0"},
      {shortest_text(100.0), "100"},
      {shortest_text(1234567.0f), "1234567"},
      {shortest_text(inf), "inf"},
      {shortest_text(-inf), "-inf"},
      {shortest_text(std::nan("")), "nan"},
      {shortest_text(-std::nanf("")), "-nan"},
      {plain_shortest_text(1e22), "10000000000000000000000"},
      {plain_shortest_text(-2.5e-7), "-0.00000025"},
      {significant_text(1e-5, 3), "1e-05"},
      {fixed_text(-0.4, 0), "-0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace dk
