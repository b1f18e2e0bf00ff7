// The index search's inner loops, a vector of candidates at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/dataset.h"

namespace dk {

// The radius test in double (see DataIndex::search): q, the squared
// distance from float differences, below sure_in is surely within RADIUS,
// above sure_out surely beyond it.
struct RadiusScreen {
  double cosa, sina, ratio;
  double sure_in, sure_out;
};

// Extra elements that the output buffers of screen_candidates must have.
inline constexpr std::size_t kScreenSlack = 64;

// Candidates first..last-1 of the coordinate arrays xs, ys (which must have
// kScreenSlack elements beyond last): appends to pos
// the position of each one not surely beyond the radius and to dist its
// distance, the float that the extended ADIST gives where that is sure
// (clear of the float midpoints), else NaN: the extended arithmetic decides.
// Returns how many were appended; both buffers need kScreenSlack elements
// beyond them.
std::size_t screen_candidates(const RadiusScreen& s, Point target, const float* xs,
                              const float* ys, std::size_t first, std::size_t last,
                              std::int64_t* pos, double* dist);

// The positions in dist[0..n-1] of its look smallest values, smallest first,
// into order[0..look-1]; false when values tie among those look. dist needs
// kScreenSlack elements of room beyond n (overwritten).
bool smallest_in_order(float* dist, std::int32_t n, std::int32_t look, std::int32_t* order);

}  // namespace dk
