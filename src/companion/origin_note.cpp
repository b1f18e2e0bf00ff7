/*
 * Writes the origin as a short text and finds it again in the free text of a deck line. The search
 * tries one occurrence of the word after another until two finite numbers follow it.
 */
#include "companion/origin_note.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/number_text.h"

namespace dk::companion {
namespace {

constexpr std::string_view kWord = "origin ";

// A number at the front of `s` (after blanks), consumed.
std::optional<double> take_number(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan", which cannot serve as an origin.
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
  return v;
}

}  // namespace

Origin lower_left_origin(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.empty() || y.empty()) return {};
  // floor, not truncation, so that no point lies below the origin: a smallest x of -3.2 gives -4.
  return {std::floor(*std::min_element(x.begin(), x.end())),
          std::floor(*std::min_element(y.begin(), y.end()))};
}

std::string origin_note(const Origin& o) {
  return std::string(kWord) + plain_shortest_text(o.x) + " " + plain_shortest_text(o.y);
}

std::optional<Origin> origin_in_note(std::string_view rest) {
  for (std::size_t at = rest.find(kWord); at != std::string_view::npos;
       at = rest.find(kWord, at + 1)) {
    // A word of its own: at the start or after a blank or a separator.
    if (at > 0 && rest[at - 1] != ' ' && rest[at - 1] != '\t' && rest[at - 1] != ';' &&
        rest[at - 1] != ',')
      continue;
    // Without two numbers only this occurrence is given up: "origin of origin 500 200" fails at
    // the first word and yields (500, 200) at the second.
    std::string_view s = rest.substr(at + kWord.size());
    const auto x = take_number(s);
    if (!x) continue;
    const auto y = take_number(s);
    if (!y) continue;
    return Origin{*x, *y};
  }
  return std::nullopt;
}

}  // namespace dk::companion
