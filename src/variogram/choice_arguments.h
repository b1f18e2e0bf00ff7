// A binding's fixed drift order and NCLOSE for the model chooser, checked
// the same way for every host language (the message names the argument).
#pragma once

#include <cstdint>
#include <optional>

#include "variogram/chooser.h"

namespace dk::variogram {

// The setup with `drift` (0 to kMaxTrendOrder) and `nclose` (above
// drift*drift + 2, at most kNcloseCap) fixed where given, and `isotropic`;
// throws std::invalid_argument otherwise.
ChoiceSetup checked_choice_setup(std::optional<std::int64_t> drift,
                                 std::optional<std::int64_t> nclose, bool isotropic);

}  // namespace dk::variogram
