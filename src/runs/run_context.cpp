#include "runs/run_context.h"

#include <string>

namespace dk {

void check_nclose_limit(const SearchParams& sp) {
  // Only a drift order outside 0..3 can move NCLOSE out of the list's range:
  // |ISTAT| >= 7 raises it above 49, and an ISTAT whose square wraps around
  // the 32-bit range can leave it below 1.
  if (sp.NCLOSE < 1 || sp.NCLOSE > kMaxNclose)
    fail_refuse("deck refused: NCLOSE = " + std::to_string(sp.NCLOSE) +
                " (after adjustment for drift order ISTAT = " + std::to_string(sp.ISTAT) +
                ") is outside the limit of 1 to " + std::to_string(kMaxNclose) + " neighbours");
}

}  // namespace dk
