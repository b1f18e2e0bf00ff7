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

// A stretch [first, last) of the coordinate arrays xs, ys (which must have
// kScreenSlack elements beyond every stretch's end) and the data indices
// items of the same positions.
struct ScreenRange {
  std::size_t first, last;
};

// The candidates of ranges[0..nranges-1], in that order: appends to js the
// datum of each one not surely beyond the radius and to dist its distance,
// the float that the extended ADIST gives where that is sure (clear of the
// float midpoints), else NaN: the extended arithmetic decides. Returns how
// many were appended, and in *unsure how many of them are NaN; both
// buffers need kScreenSlack elements beyond them.
std::size_t screen_candidates(const RadiusScreen& s, Point target, const float* xs, const float* ys,
                              const std::int32_t* items, const ScreenRange* ranges,
                              std::size_t nranges, std::int32_t* js, float* dist,
                              std::size_t* unsure);

// The look smallest values of dist[0..n-1] (look <= n), smallest first,
// into nearest_dist[0..look-1] and the js of the same positions into
// nearest_j; false when values tie among those look (or the last of them
// ties with the next), the outputs then unset. Both outputs need room for
// look + 1 elements, dist kScreenSlack elements of room beyond n (all
// overwritten).
bool smallest_in_order(float* dist, const std::int32_t* js, std::int32_t n, std::int32_t look,
                       std::int32_t* nearest_j, float* nearest_dist);

}  // namespace dk
