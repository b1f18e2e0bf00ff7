#include "variogram/simulate.h"

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <stdexcept>

namespace dk::variogram::test {
namespace {

// Uniform in (0, 1) from the 53 high bits: the same numbers on every
// platform, unlike the standard distributions.
double uniform(std::mt19937_64& g) {
  return (static_cast<double>(g() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

}  // namespace

Sample simulate_field(const SphericalModel& m, int n, double side, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  Sample s;
  for (int i = 0; i < n; ++i) {
    s.x.push_back(side * uniform(gen));
    s.y.push_back(side * uniform(gen));
  }
  Eigen::MatrixXd c(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      c(i, j) = c(j, i) =
          i == j ? m.SILL : m.SILL - model_gamma(m, s.x[i] - s.x[j], s.y[i] - s.y[j]);
  const Eigen::LLT<Eigen::MatrixXd> llt(c);
  if (llt.info() != Eigen::Success) throw std::runtime_error("covariance not positive definite");
  Eigen::VectorXd e(n);
  for (int i = 0; i < n; i += 2) {  // Box-Muller, two normals at a time
    const double r = std::sqrt(-2 * std::log(uniform(gen))), t = 2 * M_PI * uniform(gen);
    e(i) = r * std::cos(t);
    if (i + 1 < n) e(i + 1) = r * std::sin(t);
  }
  const Eigen::VectorXd z = llt.matrixL() * e;
  s.z.assign(z.data(), z.data() + n);
  return s;
}

}  // namespace dk::variogram::test
