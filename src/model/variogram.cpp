#include "model/variogram.h"

namespace dk {

Variogram angle_setup(const VariogramRecord& record) {
  Variogram vg{record.NUGGET, record.SILL, record.RANGE, 0.0f, record.RATIO};
  const ext p = static_cast<ext>(record.ANGLE) * static_cast<ext>(kDegToRad);
  vg.ANGLE = store(p);
  // The cosine is taken of the unrounded product, the sine of the stored
  // angle; at 90 degrees this leaves COSA small but not zero.
  vg.COSA = store(checked_cos(p));
  vg.SINA = store(checked_sin(static_cast<ext>(vg.ANGLE)));
  return vg;
}

}  // namespace dk
