// Spherical variogram with nugget and geometric anisotropy.
#pragma once

#include "driver/checked.h"
#include "model/dataset.h"

namespace dk {

// The variogram block. ANGLE is read in degrees and turned into radians, in
// place, by angle_setup(); COSA and SINA are valid only after it.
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
void angle_setup(Variogram& vg);

// Anisotropic distance, unrounded; callers round it where they store it.
// Inline: the searches and KSYS call it in their innermost loops.
inline ext ADIST(const Variogram& vg, Point p1, Point p2) {
  const float dx = store(static_cast<ext>(p1.x) - p2.x);
  const float dy = store(static_cast<ext>(p1.y) - p2.y);
  const ext cosa = vg.COSA;
  const ext sina = vg.SINA;
  const ext u = cosa * dx + sina * dy;  // along ANGLE
  const ext v = cosa * dy - sina * dx;  // across ANGLE
  return checked_sqrt((static_cast<ext>(vg.RATIO) * v) * v + u * u);
}

// Variogram value between two points (not the covariance).
inline float VGRAM(const Variogram& vg, Point p1, Point p2) {
  const float h = store(ADIST(vg, p1, p2));
  if (!(vg.RANGE > h)) return vg.SILL;
  // RANGE > h >= 0 here, so the divisions below cannot meet a zero.
  const float c = store(static_cast<ext>(vg.SILL) - vg.NUGGET);
  const ext t1 = (1.5L * h) / vg.RANGE;
  const ext t2 = 0.5L * (cube(h) / cube(vg.RANGE));
  return store((t1 - t2) * c + vg.NUGGET);
}

// VGRAM for many pairs under one variogram block, as KSYS needs it: the
// terms that depend on the block alone are worked out once, in the same
// arithmetic, so value() is VGRAM's value and fails where VGRAM fails.
class VgramKernel {
 public:
  explicit VgramKernel(const Variogram& vg)
      : vg_(vg),
        c_ext_(static_cast<ext>(vg.SILL) - vg.NUGGET),
        c_(static_cast<float>(c_ext_)),
        c_overflows_(std::isinf(c_) && std::isfinite(c_ext_)),
        range3_(cube(vg.RANGE)) {}

  float value(Point p1, Point p2) const {
    const float h = store(ADIST(vg_, p1, p2));
    if (!(vg_.RANGE > h)) return vg_.SILL;
    if (c_overflows_) [[unlikely]]
      store(c_ext_);  // fails as VGRAM's c would
    const ext t1 = (1.5L * h) / vg_.RANGE;
    const ext t2 = 0.5L * (cube(h) / range3_);
    return store((t1 - t2) * c_ + vg_.NUGGET);
  }

 private:
  const Variogram vg_;  // a copy: the stores of the callers cannot touch it
  const ext c_ext_;
  const float c_;
  const bool c_overflows_;
  const ext range3_;
};

}  // namespace dk
