// IOPT, the deck's first number: the run it asks for. A deck of any
// other IOPT selects no run and is read no further.
#pragma once

#include <cstdint>

namespace dk {

inline constexpr std::int32_t kCrossValidation = 1;
inline constexpr std::int32_t kGridEstimation = 2;

}  // namespace dk
