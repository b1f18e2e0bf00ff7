/*
 * Picks round tick positions for an axis, formats their labels and widens ranges that have no
 * extent. nice_step chooses the step, nice_ticks lays ticks on its multiples inside [lo, hi], and
 * readable_ticks calls that again with twice the intervals when too few fit. tick_label takes the
 * step too, because it sets the decimals.
 */
#include "plot/ticks.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"

namespace dk::plot {

double nice_step(double span, int max_intervals) {
  if (!(span > 0) || !std::isfinite(span) || max_intervals < 1) return 1;
  const double raw = span / max_intervals;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double frac = raw / mag;  // in [1, 10)
  // A little slack, so that a span of exactly 5 steps is not pushed up by rounding.
  const double slack = 1 + 1e-9;
  if (frac <= 1 * slack) return 1 * mag;
  if (frac <= 2 * slack) return 2 * mag;
  if (frac <= 5 * slack) return 5 * mag;
  return 10 * mag;
}

Ticks nice_ticks(double lo, double hi, int max_intervals) {
  Ticks t;
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return t;
  t.step = nice_step(hi - lo, max_intervals);
  const double eps = 1e-9;
  // The slack keeps a limit that is itself a multiple of the step from losing its tick to
  // rounding.
  t.first = std::ceil(lo / t.step - eps) * t.step;
  t.count = static_cast<int>(std::floor((hi - t.first) / t.step + eps)) + 1;
  t.count = std::max(t.count, 0);
  return t;
}

Ticks readable_ticks(double lo, double hi, int max_intervals) {
  const Ticks t = nice_ticks(lo, hi, max_intervals);
  // For 15.5 .. 25.7 with 4 intervals the step is 5 and gives 20 and 25; with 8 it is 2 and gives
  // 16 to 24.
  return t.count >= 3 ? t : nice_ticks(lo, hi, 2 * max_intervals);
}

std::string tick_label(double v, double step) {
  if (std::fabs(v) < std::fabs(step) * 1e-9) v = 0;  // no "-0" from rounding
  const double mag = std::max(std::fabs(v), std::fabs(step));
  if (mag >= 1e7 || std::fabs(step) < 1e-5) return significant_text(v, 4);
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return fixed_text(v, decimals);
}

Range usable_range(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0, 1};
  if (hi < lo) std::swap(lo, hi);
  if (hi > lo) return {lo, hi};
  const double half = lo == 0 ? 0.5 : std::fabs(lo) * 0.05;
  return {lo - half, hi + half};
}

}  // namespace dk::plot
