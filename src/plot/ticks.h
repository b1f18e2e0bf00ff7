#pragma once
// Axis ticks at round numbers: steps of 1, 2 or 5 times a power of ten.
#include <string>

namespace dk::plot {

// The smallest step of 1, 2 or 5 times a power of ten that divides span into
// at most max_intervals intervals. A span that is not positive and finite
// gives 1.
double nice_step(double span, int max_intervals);

struct Ticks {
  double first = 0, step = 1;  // first tick at or above lo
  int count = 0;               // ticks first + i * step within [lo, hi]
  double at(int i) const { return first + i * step; }
};
Ticks nice_ticks(double lo, double hi, int max_intervals);
// nice_ticks, with a finer step when that would leave fewer than three ticks
// (a range like 15.5 .. 25.7 gets 16 18 .. 24 rather than 20 25).
Ticks readable_ticks(double lo, double hi, int max_intervals);

// A tick's text with the digits its step needs ("0.25", "1500", "-2"); very
// large or small magnitudes in exponent form.
std::string tick_label(double v, double step);

// [lo, hi] widened when it holds one value (or is not finite), so that an
// axis or a colour scale always has some extent.
struct Range {
  double lo, hi;
};
Range usable_range(double lo, double hi);

}  // namespace dk::plot
