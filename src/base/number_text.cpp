#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

namespace dk {
namespace {

// Room for the plain forms: a double's digits run to 309 before the point,
// its shortest plain text to 324 after it; a precision adds its digits.
constexpr std::size_t kMostPlain = 400;

template <class T>
void append_to_chars(std::string& out, T v) {
  char buf[32];  // the longest shortest text, a double's, is 24
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

template <class T>
std::string shortest_of(T v) {
  std::string s;
  append_to_chars(s, v);
  return s;
}

// No precision: the shortest in that form.
std::string in_form(double v, std::chars_format form, std::optional<int> precision) {
  std::string s(kMostPlain + static_cast<std::size_t>(std::max(precision.value_or(0), 0)), '\0');
  char* const first = s.data();
  char* const last = first + s.size();
  const auto r = precision ? std::to_chars(first, last, v, form, *precision)
                           : std::to_chars(first, last, v, form);
  s.resize(r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - first) : 0);
  return s;
}

}  // namespace

void append_shortest(std::string& out, double v) { append_to_chars(out, v); }
void append_shortest(std::string& out, float v) { append_to_chars(out, v); }

std::string shortest_text(double v) { return shortest_of(v); }
std::string shortest_text(float v) { return shortest_of(v); }

std::string plain_shortest_text(double v) {
  return in_form(v, std::chars_format::fixed, std::nullopt);
}

std::string significant_text(double v, int digits) {
  return in_form(v, std::chars_format::general, digits);
}

std::string fixed_text(double v, int decimals) {
  return in_form(v, std::chars_format::fixed, decimals);
}

}  // namespace dk
