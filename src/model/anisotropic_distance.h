// The anisotropic distance of a separation (dx, dy) under a variogram
// block's COSA, SINA and RATIO: sqrt(RATIO v^2 + u^2), with
//   u = COSA dx + SINA dy  (along ANGLE),
//   v = COSA dy - SINA dx  (across ANGLE),
// evaluated in this order. One form per arithmetic, side by side: extended
// (ADIST's, which decides), double, and double vectors (Highway).
//
// The double forms stand in for the extended one where the float of the
// result is certainly the same (see base/float_midpoints.h): for RATIO >= 0
// and float dx, dy, the products COSA dx, SINA dy, ... of floats are exact in
// both, u and v are each one rounding of their exact value, and the squared
// distance q = (RATIO v) v + u u takes four more roundings, of non-negative
// terms only; so the double q lies within 6 units of its 53rd bit of the
// extended one, and the double distance within 4 units of the extended
// distance.
//
// Scalar forms first; the vector form follows for the files that include
// hwy/highway.h before this header, once for each SIMD target as the
// library's own -inl.h headers are.
#ifndef DK_MODEL_ANISOTROPIC_DISTANCE_H
#define DK_MODEL_ANISOTROPIC_DISTANCE_H

#include <cmath>

#include "base/checked.h"

namespace dk {

// Extended, unrounded; a negative squared distance (RATIO < 0) fails in
// "sqrt".
[[gnu::always_inline]] inline ext anisotropic_distance_ext(ext cosa, ext sina, ext ratio, ext dx,
                                                           ext dy) {
  const ext u = cosa * dx + sina * dy;
  const ext v = cosa * dy - sina * dx;
  return checked_sqrt((ratio * v) * v + u * u);
}

// Double: the squared distance, and the distance (NaN where the square is
// negative).
[[gnu::always_inline]] inline double anisotropic_distance_squared_double(double cosa, double sina,
                                                                         double ratio, double dx,
                                                                         double dy) {
  const double u = cosa * dx + sina * dy;
  const double v = cosa * dy - sina * dx;
  return (ratio * v) * v + u * u;
}

[[gnu::always_inline]] inline double anisotropic_distance_double(double cosa, double sina,
                                                                 double ratio, double dx,
                                                                 double dy) {
  return std::sqrt(anisotropic_distance_squared_double(cosa, sina, ratio, dx, dy));
}

}  // namespace dk

#endif  // DK_MODEL_ANISOTROPIC_DISTANCE_H

#if defined(HWY_HIGHWAY_INCLUDED)
// Once per SIMD target: the guard flips with Highway's HWY_TARGET_TOGGLE.
#if defined(DK_MODEL_ANISOTROPIC_DISTANCE_VECTORS) == defined(HWY_TARGET_TOGGLE)
#ifdef DK_MODEL_ANISOTROPIC_DISTANCE_VECTORS
#undef DK_MODEL_ANISOTROPIC_DISTANCE_VECTORS
#else
#define DK_MODEL_ANISOTROPIC_DISTANCE_VECTORS
#endif

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {

// anisotropic_distance_squared_double() for every lane, with the same
// roundings (a separate multiply and add, never fused); the distance is its
// Sqrt.
template <class V>
HWY_INLINE V AnisotropicDistanceSquared(V cosa, V sina, V ratio, V dx, V dy) {
  namespace hn = hwy::HWY_NAMESPACE;
  const V u = hn::Add(hn::Mul(cosa, dx), hn::Mul(sina, dy));
  const V v = hn::Sub(hn::Mul(cosa, dy), hn::Mul(sina, dx));
  return hn::Add(hn::Mul(hn::Mul(ratio, v), v), hn::Mul(u, u));
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#endif  // DK_MODEL_ANISOTROPIC_DISTANCE_VECTORS toggle
#endif  // HWY_HIGHWAY_INCLUDED
