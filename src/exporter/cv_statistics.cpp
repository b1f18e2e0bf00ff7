/*
 * Rescales the report's means to the estimated data, then recomputes both variances from the table
 * lines.
 */
#include "exporter/cv_statistics.h"

#include <cmath>

namespace dk::exporter {

std::optional<std::array<double, kCvStatistics>> statistics_over_estimated(const CvReport& report,
                                                                           std::int32_t ndata) {
  const std::size_t n = report.lines.size();
  if (n == 0 || report.summary.size() != kCvStatistics) return std::nullopt;
  // With 10 data and 4 estimated the scale is 2.5, so a reported mean of .200 becomes .5.
  const double scale = static_cast<double>(ndata) / static_cast<double>(n);
  std::array<double, kCvStatistics> s{};
  // These are the means; s[0] and s[4] must be set before the loop below takes deviations from
  // them.
  for (std::size_t k : {0, 1, 2, 4}) s[k] = report.summary[k].number * scale;
  double de = 0, dj = 0;
  for (const CvTableLine& t : report.lines) {
    de += (t.error - s[0]) * (t.error - s[0]);
    dj += (t.jackknife - s[4]) * (t.jackknife - s[4]);
  }
  const double divisor = static_cast<double>(n) - 1;
  s[3] = n > 1 ? de / divisor : NAN;
  s[5] = n > 1 ? dj / divisor : NAN;
  return s;
}

}  // namespace dk::exporter
