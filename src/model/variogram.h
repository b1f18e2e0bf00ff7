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
ext ADIST(const Variogram& vg, Point p1, Point p2);

// Variogram value between two points (not the covariance).
float VGRAM(const Variogram& vg, Point p1, Point p2);

}  // namespace dk
