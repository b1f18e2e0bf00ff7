#include "companion/deck_number.h"

#include <charconv>

#include "base/failure.h"
#include "base/number_text.h"
#include "companion/cli.h"
#include "deck/free_format.h"

namespace dk::companion {

std::string deck_number(float value) {
  char buf[128];
  const std::string name = "record";
  for (int precision = -1; precision <= 60; ++precision) {
    const auto r =
        precision < 0
            ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    std::string text(buf, r.ptr);
    float back = 0;
    try {
      back = parse_real(text, name);
    } catch (const RunFailure& f) {
      throw ToolFailure("cannot print " + shortest_text(value) +
                        " as a deck number: " + failure_line(f));
    }
    if (back == value) return text;
    if (precision < 0) {
      // Read through double, a text at a float's rounding boundary could
      // land on its neighbour: then more digits.
      const std::size_t dot = text.find('.');
      precision = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    }
  }
  return shortest_text(value);  // not reached for finite floats
}

}  // namespace dk::companion
