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

ext ADIST(const Variogram& vg, Point p1, Point p2) {
  const float dx = store(static_cast<ext>(p1.x) - p2.x);
  const float dy = store(static_cast<ext>(p1.y) - p2.y);
  const ext cosa = vg.COSA;
  const ext sina = vg.SINA;
  const ext u = cosa * dx + sina * dy;  // along ANGLE
  const ext v = cosa * dy - sina * dx;  // across ANGLE
  return checked_sqrt((static_cast<ext>(vg.RATIO) * v) * v + u * u);
}

float VGRAM(const Variogram& vg, Point p1, Point p2) {
  const float h = store(ADIST(vg, p1, p2));
  if (!(vg.RANGE > h)) return vg.SILL;
  // RANGE > h >= 0 here, so the divisions below cannot meet a zero.
  const float c = store(static_cast<ext>(vg.SILL) - vg.NUGGET);
  const ext t1 = (1.5L * h) / vg.RANGE;
  const ext t2 = 0.5L * (cube(h) / cube(vg.RANGE));
  return store((t1 - t2) * c + vg.NUGGET);
}

}  // namespace dk
