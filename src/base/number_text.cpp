#include "base/number_text.h"

#include <charconv>
#include <system_error>

namespace dk {
namespace {

// Room for the plain forms: a double's digits run to 309 before the point,
// its shortest plain text to 324 after it; a precision adds its digits.
constexpr std::size_t kMostPlain = 1100;

template <class Convert>
std::string converted(Convert convert, std::size_t most) {
  std::string s(most, '\0');
  const std::to_chars_result r = convert(s.data(), s.data() + s.size());
  s.resize(r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - s.data()) : 0);
  return s;
}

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

}  // namespace

void append_shortest(std::string& out, double v) { append_to_chars(out, v); }
void append_shortest(std::string& out, float v) { append_to_chars(out, v); }

std::string shortest_text(double v) { return shortest_of(v); }
std::string shortest_text(float v) { return shortest_of(v); }

std::string plain_shortest_text(double v) {
  return converted(
      [v](char* first, char* last) {
        return std::to_chars(first, last, v, std::chars_format::fixed);
      },
      kMostPlain);
}

std::string significant_text(double v, int digits) {
  return converted(
      [v, digits](char* first, char* last) {
        return std::to_chars(first, last, v, std::chars_format::general, digits);
      },
      kMostPlain + static_cast<std::size_t>(digits > 0 ? digits : 0));
}

std::string fixed_text(double v, int decimals) {
  return converted(
      [v, decimals](char* first, char* last) {
        return std::to_chars(first, last, v, std::chars_format::fixed, decimals);
      },
      kMostPlain + static_cast<std::size_t>(decimals > 0 ? decimals : 0));
}

}  // namespace dk
