/*
 * Checks trend_residuals by feeding it values built from known polynomials and bounding the
 * largest absolute residual. An order high enough for the polynomial must leave only rounding
 * error, while one too low must leave something clearly visible. Order zero and collinear points
 * are the special cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "variogram/residuals.h"

namespace dk::variogram {
namespace {

struct Points {
  std::vector<double> x, y;
};

Points scattered(int n, double offset) {
  // Reseeded on each call, so both offsets get the same draws, merely shifted.
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> u(0, 1000);
  Points p;
  for (int i = 0; i < n; ++i) {
    p.x.push_back(offset + u(gen));
    p.y.push_back(offset + u(gen));
  }
  return p;
}

double largest(const std::vector<double>& v) {
  double m = 0;
  for (double a : v) m = std::max(m, std::fabs(a));
  return m;
}

// Far from the origin too, where raw powers of the coordinates would be
// hopeless without centring and scaling.
TEST(TrendResiduals, PolynomialOfTheOrderOrLessLeavesNothing) {
  for (const double offset : {0.0, 5e5}) {
    const Points p = scattered(200, offset);
    std::vector<double> plane, quadratic, cubic;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      // Shifting and scaling keeps x and y within about 0 to 10 at either offset, so the same
      // absolute tolerances fit both.
      const double x = (p.x[i] - offset) / 100, y = (p.y[i] - offset) / 100;
      plane.push_back(3 + 2 * x - 5 * y);
      quadratic.push_back(plane.back() + x * x - 2 * x * y);
      cubic.push_back(quadratic.back() + 0.5 * y * y * y - x * x * y);
    }
    SCOPED_TRACE("offset " + std::to_string(offset));
    for (int order = 1; order <= 3; ++order)
      EXPECT_LT(largest(trend_residuals(p.x, p.y, plane, order)), 1e-9) << "order " << order;
    // An order too low must leave a remainder; otherwise returning all zeros would pass.
    EXPECT_GT(largest(trend_residuals(p.x, p.y, quadratic, 1)), 1.0);
    EXPECT_LT(largest(trend_residuals(p.x, p.y, quadratic, 2)), 1e-9);
    EXPECT_GT(largest(trend_residuals(p.x, p.y, cubic, 2)), 1.0);
    EXPECT_LT(largest(trend_residuals(p.x, p.y, cubic, 3)), 1e-8);
  }
}

TEST(TrendResiduals, OrderZeroIsTheValuesLessTheirMean) {
  // The mean is 16 / 4 = 4, so 10 leaves 6; these small integers allow exact comparison.
  const std::vector<double> x{0, 1, 2, 3}, y{0, 0, 1, 1}, v{1, 2, 3, 10};
  EXPECT_EQ(trend_residuals(x, y, v, 0), (std::vector<double>{-3, -2, -1, 6}));
}

// Data on a line cannot tell x from y: the minimum-norm fit still removes
// a plane exactly.
TEST(TrendResiduals, DataOnALine) {
  std::vector<double> x, y, v;
  for (int i = 0; i < 20; ++i) {
    x.push_back(i);
    // With y = 2x + 1, the six terms of order 2 span only 1, x and x squared, so the coefficients
    // are not unique.
    y.push_back(2.0 * i + 1);
    v.push_back(4 - 0.5 * i + 0.25 * y.back());
  }
  EXPECT_LT(largest(trend_residuals(x, y, v, 2)), 1e-9);
}

}  // namespace
}  // namespace dk::variogram
