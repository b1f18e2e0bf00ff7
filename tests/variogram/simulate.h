// Gaussian random fields with a known nugget + spherical model, for checking
// that the fit recovers the model.
#pragma once

#include <cstdint>

#include "variogram/experimental.h"
#include "variogram/model_fit.h"

namespace dk::variogram::test {

// `n` points uniform in [0, side]^2, values with mean 0 and covariance
// SILL - gamma(h) (SILL at the same point), drawn through the Cholesky
// factor of the covariance matrix. Deterministic for a seed.
Sample simulate_field(const SphericalModel& m, int n, double side, std::uint64_t seed);

}  // namespace dk::variogram::test
