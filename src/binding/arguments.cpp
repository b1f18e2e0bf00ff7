/*
 * Turns a host's doubles and 64-bit integers into the engine's narrower types, throwing
 * BadArgument where a value would not survive the change. The search check builds on the scalar
 * ones, then applies the limits that depend on several fields at once. Messages quote reals
 * through number_text, so they look the same whichever check fails.
 */
#include "binding/arguments.h"

#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "deck/readers.h"

namespace dk::binding {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw BadArgument(message); }

}  // namespace

std::string number_text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string s = shortest_text(v);
  // Text with neither point nor exponent is a whole number: 5 is shown as 5.0, while 1e+40 stays
  // as it is.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

float checked_float(const char* name, double v) {
  if (std::isnan(v)) refuse(std::string(name) + " is NaN");
  if (std::isinf(v)) refuse(std::string(name) + " is " + number_text(v) + ": it must be finite");
  const float f = static_cast<float>(v);
  // 1e40 is finite as a double but infinite as a float, so this test has to follow the conversion.
  if (std::isinf(f))
    refuse(std::string(name) + " = " + number_text(v) + " is beyond the float32 range");
  return f;
}

float checked_element(const char* name, std::size_t i, double v) {
  const std::string at = std::string(name) + "[" + std::to_string(i) + "]";
  if (std::isnan(v)) refuse(at + " is NaN");
  if (std::isinf(v)) refuse(at + " is " + number_text(v) + ": every element must be finite");
  const float f = static_cast<float>(v);
  if (std::isinf(f)) refuse(at + " = " + number_text(v) + " is beyond the float32 range");
  return f;
}

std::int32_t checked_int32(const char* name, std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    refuse(std::string(name) + " = " + std::to_string(v) + " does not fit in 32 bits");
  return static_cast<std::int32_t>(v);
}

DataSet checked_data(std::vector<float> x, std::vector<float> y, std::vector<float> values,
                     const char* names) {
  if (y.size() != x.size() || values.size() != x.size())
    refuse(std::string(names) + " must have one length (got " + std::to_string(x.size()) + ", " +
           std::to_string(y.size()) + " and " + std::to_string(values.size()) + ")");
  // NDATA is a 32-bit count, so the size is tested before the cast below could lose bits.
  if (x.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    refuse(std::string(names) + " hold more data than a 32-bit count holds");
  DataSet d;
  d.NDATA = static_cast<std::int32_t>(x.size());
  d.X = std::move(x);
  d.Y = std::move(y);
  d.VALUE = std::move(values);
  return d;
}

SearchParams checked_search(std::int64_t nclose, double radius, std::int64_t drift) {
  SearchParams sp;
  sp.ISTAT = checked_int32("drift", drift);
  sp.NCLOSE = checked_int32("nclose", nclose);
  sp.RADIUS = checked_float("radius", radius);
  if (sp.RADIUS < 0) refuse("radius = " + number_text(radius) + " is negative");
  if (sp.NCLOSE < 1) refuse("nclose = " + std::to_string(nclose) + " is below 1");
  // Kept from before the cap and derive_nmin, both of which may change NCLOSE; the last check
  // compares against it.
  const std::int32_t given = sp.NCLOSE;
  if (sp.NCLOSE > kNcloseCap) sp.NCLOSE = kNcloseCap;
  derive_nmin(sp);
  if (sp.NCLOSE < 1 || sp.NCLOSE > kMaxNclose)
    refuse(
        "drift = " + std::to_string(sp.ISTAT) + " needs more than " + std::to_string(kMaxNclose) +
        " neighbours (NMIN = drift*drift + 2), beyond the limit of " + std::to_string(kMaxNclose));
  // A count above the cap passes only if it equals the derived one. With drift 6, NMIN is 38 and
  // NCLOSE becomes 39: a given 39 is accepted if kMaxNclose allows it, 40 is refused.
  if (given > kNcloseCap && given != sp.NCLOSE)
    refuse("nclose = " + std::to_string(given) + " is above the limit of " +
           std::to_string(kNcloseCap) + " neighbours");
  return sp;
}

int checked_threads(std::int64_t n) {
  if (n < 1) refuse("threads = " + std::to_string(n) + " is below 1");
  return n > 4096 ? 4096 : static_cast<int>(n);
}

}  // namespace dk::binding
