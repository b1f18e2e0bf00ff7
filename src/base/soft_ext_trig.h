// Cosine and sine for SoftExt: the exact value rounded once to the 64-bit
// significand (barring a true value within about 2^-115 of a halfway
// point). The argument must be finite and below 2^63 in magnitude, where
// the x87 instructions give up (checked.h fails before).
#pragma once

#include "base/soft_ext.h"

namespace dk {

SoftExt cos_soft(SoftExt x);
SoftExt sin_soft(SoftExt x);

}  // namespace dk
