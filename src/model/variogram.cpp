#include "model/variogram.h"

namespace dk {

void angle_setup(Variogram& vg) {
  const ext p = static_cast<ext>(vg.ANGLE) * static_cast<ext>(kDegToRad);
  vg.ANGLE = store(p);
  // The cosine is taken of the unrounded product, the sine of the stored
  // angle; at 90 degrees this leaves COSA small but not zero.
  vg.COSA = store(checked_cos(p));
  vg.SINA = store(checked_sin(static_cast<ext>(vg.ANGLE)));
}

}  // namespace dk
