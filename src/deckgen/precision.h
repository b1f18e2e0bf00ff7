// How well the program's 32-bit float coordinates hold the points.
#pragma once

#include <cstdint>
#include <vector>

#include "companion/origin_note.h"
#include "deckgen/points.h"

namespace dk::deckgen {

// Coordinates are too coarse in float when the float step at the largest
// coordinate exceeds this fraction of the smallest distance between two
// distinct points: a point then moves by more than 1/100 of the closest
// spacing, and the nearest data's covariances with it change.
inline constexpr double kPrecisionFraction = 0.01;

struct Precision {
  double largest = 0;            // largest |coordinate| as written
  double step = 0;               // float step there
  double smallest_distance = 0;  // between distinct points; 0 for fewer than two
  bool too_coarse = false;
  // Points distinct in double that become one location in float.
  std::int64_t collapsed = 0;
  std::int64_t fid_a = 0, fid_b = 0;  // the first such pair
};

// The smallest distance between two distinct points (0 if there are none).
double smallest_distance(const std::vector<double>& x, const std::vector<double>& y);

Precision check_precision(const Points& p, const companion::Origin& origin);

}  // namespace dk::deckgen
