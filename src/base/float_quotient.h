// The quotient of two floats stored to float, as the extended arithmetic
// gives it, by the float division wherever that is the same float.
#pragma once

#include "base/checked.h"
#include "base/float_midpoints.h"

namespace dk {

// store(divide(v, m)): the extended quotient is the exact one rounded once
// to 64 bits, and 64 >= 2 * 24 + 2, so rounding it to float gives the
// correctly rounded float quotient (a second rounding to a format of at
// least twice the precision plus two bits is innocuous for a quotient),
// which is what the float division gives. Near the ends of the float range
// (where store() may fail, and below the normal floats) the extended form
// decides, failing as it fails; a zero or non-finite operand gives a
// quotient there too (zero, an infinity or a NaN).
inline float float_quotient(float v, float m) {
  const float q = v / m;
  if (near_range_edge(q)) [[unlikely]]
    return store(divide(v, m));
  return q;
}

}  // namespace dk
