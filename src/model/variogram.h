// Spherical variogram with nugget and geometric anisotropy.
#pragma once

#include "base/checked.h"
#include "model/anisotropic_distance.h"
#include "model/dataset.h"
#include "base/float_midpoints.h"

namespace dk {

// The variogram record as the deck gives it, ANGLE in degrees; the echo
// shows it so.
struct VariogramRecord {
  float NUGGET = 0.0f;
  float SILL = 0.0f;
  float RANGE = 0.0f;
  float ANGLE = 0.0f;  // degrees
  float RATIO = 0.0f;
};

// The variogram block as the estimation uses it, made from the record by
// angle_setup(): ANGLE in radians, and its cosine and sine.
struct Variogram {
  float NUGGET = 0.0f;
  float SILL = 0.0f;
  float RANGE = 0.0f;
  float ANGLE = 0.0f;
  float RATIO = 0.0f;
  float COSA = 0.0f;
  float SINA = 0.0f;
};

// Degrees-to-radians factor, held as a float as the program always has.
inline constexpr float kDegToRad = 0.017453292f;

// ANGLE to radians (stored rounded); COSA from the unrounded product, SINA
// from the stored ANGLE. Cosine first, so a hopeless angle fails in "cos".
Variogram angle_setup(const VariogramRecord& record);

// Anisotropic distance, unrounded; callers round it where they store it.
// Inline: the searches and KSYS call it in their innermost loops.
inline ext ADIST(const Variogram& vg, Point p1, Point p2) {
  const float dx = store(static_cast<ext>(p1.x) - p2.x);
  const float dy = store(static_cast<ext>(p1.y) - p2.y);
  return anisotropic_distance_ext(vg.COSA, vg.SINA, vg.RATIO, dx, dy);
}

// Variogram value between two points (not the covariance).
inline float VGRAM(const Variogram& vg, Point p1, Point p2) {
  const float h = store(ADIST(vg, p1, p2));
  if (!(vg.RANGE > h)) return vg.SILL;
  // RANGE > h >= 0 here, so the divisions below cannot meet a zero.
  const float c = store(static_cast<ext>(vg.SILL) - vg.NUGGET);
  const ext t1 = (ext(1.5) * h) / vg.RANGE;
  const ext t2 = ext(0.5) * (cube(h) / cube(vg.RANGE));
  return store((t1 - t2) * c + vg.NUGGET);
}

// VGRAM for many pairs under one variogram block, as KSYS needs it: the
// same value as VGRAM, failing where VGRAM fails.
//
// For an ordinary block (RATIO, NUGGET and SILL - NUGGET not negative, all
// finite) it computes in double. Every step of VGRAM's formula is then one
// rounding of a sum, product, quotient or square root of non-negative terms
// (t1 - t2 is one rounding of an exact value, and t2 <= t1 / 3 for
// h < RANGE), so the double value of the distance is within 4 units of the
// 53rd bit of the extended one (model/anisotropic_distance.h), and the double
// value of the variogram within 7: where clear_of_midpoints() holds for
// both, both round to the same floats (base/float_midpoints.h); elsewhere
// the extended arithmetic decides.
class VgramKernel {
 public:
  explicit VgramKernel(const Variogram& vg)
      : vg_(vg),
        c_ext_(static_cast<ext>(vg.SILL) - vg.NUGGET),
        c_(to_float(c_ext_)),
        c_overflows_(std::isinf(c_) && isfinite_ext(c_ext_)),
        range3_(cube(vg.RANGE)),
        cosa_(vg.COSA),
        sina_(vg.SINA),
        ratio_(vg.RATIO),
        range_(vg.RANGE),
        range3_d_(static_cast<double>(vg.RANGE) * vg.RANGE * vg.RANGE),
        nugget_(vg.NUGGET),
        c_d_(c_) {
    double_ok_ = std::isfinite(vg.COSA) && std::isfinite(vg.SINA) && vg.RATIO >= 0 &&
                 std::isfinite(vg.RATIO) && std::isfinite(vg.RANGE) && vg.NUGGET >= 0 &&
                 std::isfinite(vg.NUGGET) && std::isfinite(vg.SILL) && !c_overflows_ && c_ >= 0;
  }

  [[gnu::always_inline]] float value(Point p1, Point p2) const {
    float g;
    if (double_ok_ && value_in_double(p1, p2, g)) return g;
    return value_extended(p1, p2);
  }

  // The double path's constants, for kernels that take it a vector of pairs
  // at a time (with the same arithmetic); only while double_ok().
  struct DoubleTerms {
    double cosa, sina, ratio, range, range3, nugget, c;
  };
  bool double_ok() const { return double_ok_; }
  DoubleTerms double_terms() const {
    return {cosa_, sina_, ratio_, range_, range3_d_, nugget_, c_d_};
  }

  // VGRAM's own arithmetic, in extended precision.
  [[gnu::noinline]] float value_extended(Point p1, Point p2) const {
    const float h = store(ADIST(vg_, p1, p2));
    if (!(vg_.RANGE > h)) return vg_.SILL;
    if (c_overflows_) [[unlikely]]
      store(c_ext_);  // fails as VGRAM's c would
    const ext t1 = (ext(1.5) * h) / vg_.RANGE;
    const ext t2 = ext(0.5) * (cube(h) / range3_);
    return store((t1 - t2) * c_ + vg_.NUGGET);
  }

 private:
  [[gnu::always_inline]] bool value_in_double(Point p1, Point p2, float& g) const {
    // One rounding of the difference of two floats, as store() gives.
    const float dx = p1.x - p2.x;
    const float dy = p1.y - p2.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    const double d = anisotropic_distance_double(cosa_, sina_, ratio_, dx, dy);
    const float h = static_cast<float>(d);
    if (!clear_of_midpoints(d, h)) return false;
    if (!(vg_.RANGE > h)) {
      g = vg_.SILL;
      return true;
    }
    const double hd = h;
    const double t1 = (1.5 * hd) / range_;
    const double t2 = 0.5 * ((hd * hd * hd) / range3_d_);
    const double gamma = (t1 - t2) * c_d_ + nugget_;
    g = static_cast<float>(gamma);
    return clear_of_midpoints(gamma, g);
  }

  const Variogram vg_;  // a copy: the stores of the callers cannot touch it
  const ext c_ext_;
  const float c_;
  const bool c_overflows_;
  const ext range3_;
  const double cosa_, sina_, ratio_, range_, range3_d_, nugget_, c_d_;
  bool double_ok_ = false;
};

}  // namespace dk
