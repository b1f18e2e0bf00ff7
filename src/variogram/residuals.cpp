#include "variogram/residuals.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace dk::variogram {

std::vector<double> trend_residuals(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<double>& v, int order) {
  const Eigen::Index n = static_cast<Eigen::Index>(v.size());
  if (n == 0) return {};
  if (order == 0) {  // the mean alone, summed in data order
    double mean = 0;
    for (double value : v) mean += value;
    mean /= static_cast<double>(n);
    std::vector<double> r(v);
    for (double& value : r) value -= mean;
    return r;
  }
  double xm = 0, ym = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    xm += x[i];
    ym += y[i];
  }
  xm /= static_cast<double>(n);
  ym /= static_cast<double>(n);
  double scale = 0;
  for (Eigen::Index i = 0; i < n; ++i)
    scale = std::max({scale, std::fabs(x[i] - xm), std::fabs(y[i] - ym)});
  if (scale == 0) scale = 1;

  const int terms = polynomial_terms(order);
  Eigen::MatrixXd a(n, terms);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double u = (x[i] - xm) / scale, w = (y[i] - ym) / scale;
    int col = 0;
    for (int total = 0; total <= order; ++total)
      for (int py = 0; py <= total; ++py) a(i, col++) = std::pow(u, total - py) * std::pow(w, py);
  }
  const Eigen::VectorXd b = Eigen::Map<const Eigen::VectorXd>(v.data(), n);
  const Eigen::VectorXd coef = a.completeOrthogonalDecomposition().solve(b);
  const Eigen::VectorXd r = b - a * coef;
  return std::vector<double>(r.data(), r.data() + n);
}

}  // namespace dk::variogram
