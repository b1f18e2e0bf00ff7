// The search record NCLOSE RADIUS that goes with a variogram model and a
// drift order: the one rule for a suggested search.
#pragma once

#include <cstdint>

#include "model/dataset.h"
#include "model/variogram.h"

namespace dk::variogram {

// NCLOSE: as given, or by default kBaseNclose plus two per drift term
// beyond the constant (16, 20, 26, 30 for ISTAT 0 to 3), at most
// kMaxSuggestedNclose and always above NMIN.
//
// RADIUS, in the model's anisotropic distance (as the program's search
// measures it): the shortest float within which
//   - a share kCoveredShare of the data have all NCLOSE neighbours, and
//   - a share kEdgeShare (the data near the edges and corners too) have at
//     least kBeyondDrift neighbours more than the drift's conditions on the
//     weights (1, 3, 6, 10), or NCLOSE where that is fewer,
// so that the system is well determined for the drift order, and no longer
// than that (a longer RADIUS costs time and changes nothing for the rest).
inline constexpr std::int32_t kBaseNclose = 16;
inline constexpr std::int32_t kMaxSuggestedNclose = 30;
inline constexpr double kCoveredShare = 0.95;
inline constexpr double kEdgeShare = 0.99;
inline constexpr std::int32_t kBeyondDrift = 8;
// At most this many data are asked (evenly spaced in data order).
inline constexpr std::int64_t kMaxRadiusQueries = 2000;

std::int32_t default_nclose(std::int32_t ISTAT);

struct SearchSuggestion {
  std::int32_t NCLOSE = 0;
  float RADIUS = 0;
  std::int32_t edge_wanted = 0;   // neighbours kEdgeShare of the data have within RADIUS
  std::int64_t queried = 0;       // data asked
  std::int64_t covered = 0;       // of them, those with NCLOSE neighbours within RADIUS
  std::int64_t edge_covered = 0;  // those with edge_wanted
  bool enough_data = true;        // false: fewer other data than wanted; RADIUS takes in all
};

// `vg` as the deck would read the model (ANGLE in degrees); NCLOSE 0: the
// default for ISTAT.
SearchSuggestion suggest_search(const DataSet& data, const VariogramRecord& vg, std::int32_t ISTAT,
                                std::int32_t NCLOSE = 0);

}  // namespace dk::variogram
