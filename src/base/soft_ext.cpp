#include "base/soft_ext.h"

namespace dk {

SoftExt sqrt_soft_slow(SoftExt a) {
  if (a.is_nan() || a.is_zero()) return a;  // sqrt(-0) is -0
  if (a.negative()) return SoftExt::nan();
  return a;  // +infinity
}

}  // namespace dk
