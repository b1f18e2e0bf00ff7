// The search record NCLOSE RADIUS that goes with a variogram model.
#pragma once

#include <cstdint>

#include "model/dataset.h"
#include "model/variogram.h"

namespace dk::vario {

// RADIUS is measured in the model's anisotropic distance (as the program's
// search measures it), and is the shortest float within which a share
// kCoveredShare of the data have at least `wanted` other data, wanted =
// NMIN + 1 + kNeighbourMargin (a datum is estimated only with more than NMIN
// neighbours), or NCLOSE where that is fewer.
inline constexpr double kCoveredShare = 0.95;
inline constexpr std::int32_t kNeighbourMargin = 4;
// At most this many data are asked (evenly spaced in data order); the
// others' distances are still all looked at.
inline constexpr std::int64_t kMaxRadiusQueries = 2000;

struct SearchSuggestion {
  std::int32_t NCLOSE = 0;
  float RADIUS = 0;
  std::int32_t wanted = 0;     // neighbours a covered datum has within RADIUS
  std::int64_t queried = 0;    // data asked
  std::int64_t covered = 0;    // of them, those with `wanted` neighbours within RADIUS
  bool enough_data = true;     // false: fewer other data than `wanted`; RADIUS takes in all
};

// `vg` as the deck would read the model (ANGLE in degrees); NCLOSE and NMIN
// as the program derives them from the deck.
SearchSuggestion suggest_search(const DataSet& data, const VariogramRecord& vg,
                                std::int32_t NCLOSE, std::int32_t NMIN);

}  // namespace dk::vario
