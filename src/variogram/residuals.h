// The values whose variogram is wanted: kriging with drift order k removes a
// polynomial trend of order k, so its variogram is that of the residuals of
// such a trend fitted by ordinary least squares.
#pragma once

#include <string>
#include <vector>

#include "variogram/experimental.h"

namespace dk::variogram {

inline constexpr int kMaxTrendOrder = 3;

// The terms of a polynomial in x and y of total order `order`, the constant
// included: 1, 3, 6, 10 (for a drift order, its conditions on the weights).
inline constexpr int polynomial_terms(int order) { return (order + 1) * (order + 2) / 2; }

// Residuals of the least-squares polynomial in x and y of total order
// `order` (0: the values less their mean), in double precision. The
// coordinates are centred and scaled first, for a well-conditioned fit; a
// rank-deficient design (data on a line) gets the minimum-norm solution.
std::vector<double> trend_residuals(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<double>& v, int order);

}  // namespace dk::variogram
