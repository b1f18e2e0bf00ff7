/*
 * Reads the integer and real fields of a grid file from their text. Reals in the usual short forms
 * are converted here with one double operation; longer or more extreme ones go to parse_real, so
 * both routes have to give the same float. Both check the whole field, and text left over after
 * the number makes it malformed.
 */
#include "exporter/grid_number.h"

#include <cstdint>
#include <string>

#include "base/failure.h"
#include "deck/free_format.h"

namespace dk::exporter {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten exact in double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Up to 2^53 each integer has an exact double, so converting the mantissa loses nothing.
constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;

}  // namespace

std::string_view trim_field(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  return field.substr(i);
}

bool parse_grid_int(std::string_view field, std::int32_t& out) {
  std::string_view t = trim_field(field);
  bool negative = false;
  if (!t.empty() && t[0] == '-') {
    negative = true;
    t.remove_prefix(1);
  }
  // The limit 2147483647 has ten digits, so longer fields are refused, leading zeros included, and
  // v cannot overflow its 64 bits. The sign is already removed and does not count.
  if (t.empty() || t.size() > 10) return false;
  std::int64_t v = 0;
  for (char c : t) {
    if (!is_digit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  // Tested after the sign is applied, since -2147483648 is in range while 2147483648 is not.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

NumberFault read_grid_float(std::string_view field, float& out) {
  const std::string_view text = trim_field(field);
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  // A very long digit string wraps the unsigned mantissa, which is well defined; the digit count
  // below then sends the text to parse_real.
  for (; p < end && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + (*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p, ++fraction) mantissa = mantissa * 10 + (*p - '0');
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and "-" do
  // not.
  if (digits + fraction == 0) return NumberFault::malformed;
  int exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    const bool exp_negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return NumberFault::malformed;
    // The exponent stops growing once it reaches 100000, which keeps the int from overflowing,
    // while the remaining digits are still consumed.
    for (; p < end && is_digit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (exp_negative) exponent = -exponent;
  }
  if (p != end) return NumberFault::malformed;

  // "1.25E+01" has mantissa 125, fraction 2 and exponent 1, so k is -1 and the value is 125 / 10.
  const int k = exponent - fraction;
  // At most 19 digits cannot overflow the mantissa.
  if (digits + fraction <= 19 && mantissa < kExactInDouble && k >= -22 && k <= 22) {
    // One correctly rounded double operation on exact operands gives the
    // double nearest the decimal, as the reader's strtod does.
    const double m = static_cast<double>(mantissa);
    // Negative powers of ten have no exact double, so the code divides by the positive power
    // instead of multiplying.
    const double d = k >= 0 ? m * kPow10[k] : m / kPow10[-k];
    // The largest value here, about 2^53 times 1e22 or 9e37, is below FLT_MAX, so no range test is
    // needed. Negating last keeps the sign of "-0".
    out = static_cast<float>(negative ? -d : d);
    return NumberFault::none;
  }
  try {
    out = parse_real(text, std::string());
  } catch (const RunFailure& f) {
    return f.number == ferr::kRealRange ? NumberFault::beyond_float_range : NumberFault::malformed;
  }
  return NumberFault::none;
}

bool parse_grid_float(std::string_view field, float& out) {
  return read_grid_float(field, out) == NumberFault::none;
}

}  // namespace dk::exporter
