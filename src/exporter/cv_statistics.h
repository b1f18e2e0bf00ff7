// A cross-validation report's six statistics over the data it estimated.
// The report's own count every datum, those not estimated as zeros, which
// makes a search that estimates few data look good.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "exporter/cv_report.h"

namespace dk::exporter {

inline constexpr std::size_t kCvStatistics = 6;

// In the report's order (mean error, mean squared error, mean kriging
// variance, variance of the errors, jackknife mean, jackknife variance),
// over the report's table lines only; none when no datum was estimated.
// A datum not estimated adds 0 to each of the report's sums, so each mean
// is the report's times NDATA over the estimated count, as exact as the
// report prints it. The two variances are taken about those means from the
// table's figures (three digits each), divisor the count less one; NaN for
// a single estimated datum.
std::optional<std::array<double, kCvStatistics>> statistics_over_estimated(const CvReport& report,
                                                                           std::int32_t ndata);

}  // namespace dk::exporter
