/*
 * Turns a binding's optional 64-bit arguments into a chooser setup, checking each range before the
 * value is narrowed to 32 bits.
 */
#include "variogram/choice_arguments.h"

#include <stdexcept>

#include "model/search.h"
#include "variogram/residuals.h"

namespace dk::variogram {

ChoiceSetup checked_choice_setup(std::optional<std::int64_t> drift,
                                 std::optional<std::int64_t> nclose, bool isotropic) {
  ChoiceSetup setup;
  if (drift) {
    if (*drift < 0 || *drift > kMaxTrendOrder) throw std::invalid_argument("drift must be 0 to 3");
    setup.ISTAT = static_cast<std::int32_t>(*drift);
  }
  if (nclose) {
    const std::int64_t d = drift.value_or(0);
    // Without a drift the bound is that of order 0, so 3 passes; with drift 2 the least is 7.
    if (*nclose <= d * d + 2 || *nclose > kNcloseCap)
      throw std::invalid_argument("nclose must be above drift*drift + 2 and at most 30");
    setup.NCLOSE = static_cast<std::int32_t>(*nclose);
  }
  setup.isotropic = isotropic;
  return setup;
}

}  // namespace dk::variogram
