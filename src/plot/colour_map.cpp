/*
 * Turns a value into a colour in two steps: colour_position scales it to [0, 1] within its limits,
 * and colour_map blends the two control points on either side of that position.
 */
#include "plot/colour_map.h"

#include <algorithm>
#include <cmath>

namespace dk::plot {

namespace {
// viridis at ten equally spaced positions (the published control points).
constexpr Rgb kViridis[] = {
    {0x44, 0x01, 0x54}, {0x48, 0x28, 0x78}, {0x3E, 0x4A, 0x89}, {0x31, 0x68, 0x8E},
    {0x26, 0x82, 0x8E}, {0x1F, 0x9E, 0x89}, {0x35, 0xB7, 0x79}, {0x6D, 0xCD, 0x59},
    {0xB4, 0xDE, 0x2C}, {0xFD, 0xE7, 0x25},
};
constexpr int kStops = sizeof kViridis / sizeof kViridis[0];

std::uint8_t mix(std::uint8_t a, std::uint8_t b, double f) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
}
}  // namespace

Rgb colour_map(double t) {
  if (!(t > 0)) t = 0;  // also NaN
  if (t > 1) t = 1;
  const double s = t * (kStops - 1);
  // The cap at kStops - 2 keeps i + 1 inside the table: t = 1 gives s = 9, so i = 8 and f = 1,
  // exactly the last colour.
  const int i = std::min(static_cast<int>(s), kStops - 2);
  const double f = s - i;
  const Rgb& a = kViridis[i];
  const Rgb& b = kViridis[i + 1];
  return {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f)};
}

double colour_position(double v, double lo, double hi) {
  if (!(hi > lo)) return 0.5;
  return std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
}

}  // namespace dk::plot
