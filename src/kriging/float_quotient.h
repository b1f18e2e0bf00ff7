// The quotient of two floats stored to float, as the extended arithmetic
// gives it, by way of double wherever that is the same float.
#pragma once

#include <cmath>

#include "base/checked.h"
#include "model/float_midpoints.h"

namespace dk {

// store(divide(v, m)): the double quotient is the exact one rounded once to
// 53 bits, and 53 >= 2 * 24 + 2, so rounding it to float gives the
// correctly rounded float quotient (a second rounding to a format of at
// least twice the precision plus two bits is innocuous for a quotient), as
// rounding the 64-bit extended one does. Near the ends of the float range
// (where store() may fail, and below the normal floats) and for a zero or
// non-finite operand the extended form decides, failing as it fails.
inline float float_quotient(float v, float m) {
  if (m != 0 && std::isfinite(v) && std::isfinite(m)) {
    const float r = static_cast<float>(static_cast<double>(v) / m);
    if (!near_range_edge(r)) [[likely]]
      return r;
  }
  return store(divide(v, m));
}

}  // namespace dk
