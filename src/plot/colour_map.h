#pragma once
// Colours shared by every picture: the perceptually uniform sequential map
// (viridis) and the position of a value on a colour scale.
#include <cstdint>

namespace dk::plot {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The pictures' background (white), also the colour of what has no value.
inline constexpr Rgb kBackground{255, 255, 255};

// t in [0, 1] (clamped; NaN gives the low end) -> 8-bit RGB, interpolated
// linearly between the published viridis control points.
Rgb colour_map(double t);

// Where v lies on the scale [lo, hi], clamped to [0, 1]. A scale of one
// value (lo == hi) puts every value in the middle, so a constant field draws.
double colour_position(double v, double lo, double hi);

}  // namespace dk::plot
