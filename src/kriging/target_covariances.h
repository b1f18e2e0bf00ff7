// The covariances between a target point and its neighbours, a vector of
// neighbours at a time.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/checked.h"

#include "model/dataset.h"
#include "model/variogram.h"

namespace dk {

// SILL - gamma stored to float, the covariance: a float difference is one
// rounding of the exact one, as the extended difference rounded to float
// is; the extended form only where the float is not finite (an overflow, or
// an input that is not).
inline float covariance(float SILL, float gamma) {
  const float d = SILL - gamma;
  if (!std::isfinite(d)) [[unlikely]]
    return store(static_cast<ext>(SILL) - gamma);
  return d;
}

// out[k] = SILL - VGRAM(target, (px[k], py[k])) rounded to float, k = 0..n-1:
// the floats that covariance(SILL, gamma.value()) gives, one pair after the
// other. Only while gamma.double_ok(): then a failure (an
// overflow) is the same whichever pair meets it first.
void target_covariances(const VgramKernel& gamma, float SILL, Point target, const float* px,
                        const float* py, std::int32_t n, float* out);

}  // namespace dk
