// Neighbour search: the NCLOSE nearest data within RADIUS of a target point.
#pragma once

#include <array>
#include <cstdint>

#include "model/dataset.h"
#include "model/variogram.h"

namespace dk {

// The search and drift parameters of a run, as read and derived from the deck.
struct SearchParams {
  std::int32_t NCLOSE = 0;
  std::int32_t ISTAT = 0;
  std::int32_t NMIN = 0;
  float RADIUS = 0.0f;
};

// The parameter reader caps NCLOSE as read at this.
inline constexpr std::int32_t kNcloseCap = 30;

// Slots of the neighbour list; the search uses one beyond NCLOSE, so NCLOSE
// may be at most kListSlots - 1.
inline constexpr std::int32_t kListSlots = 50;
inline constexpr std::int32_t kMaxNclose = kListSlots - 1;

// Neighbour list, indexed from 1 (element 0 unused). Only 1..NFOUND is
// meaningful; slots above it are left as they were.
struct NeighbourList {
  std::int32_t NFOUND = 0;
  std::array<float, kListSlots + 1> CDIST{};
  std::array<std::int32_t, kListSlots + 1> CINDX{};
  // The reference behaviour: a heapsort after every insertion, never the
  // in-place insertion that gives the same list faster.
  bool heapsort_always = false;
};

// Heapsort of CDIST(1..n), carrying CINDX; both arrays indexed from 1.
// Not stable: its exact sequence decides the order of tied distances.
void HSORT(std::int32_t* CINDX, float* CDIST, std::int32_t n);

// Append an accepted candidate (datum j at the unrounded `distance`) to the
// list, keeping the NCLOSE nearest: a heapsort after every insertion from the
// second on and after every replacement, which fixes the order of ties.
void offer_candidate(NeighbourList& list, std::int32_t NCLOSE, std::int32_t j, ext distance);

// The same for a distance already rounded to float.
void offer_rounded(NeighbourList& list, std::int32_t NCLOSE, std::int32_t j, float CDIST);

// No datum is left out of a grid-node search.
inline constexpr std::int32_t kNoExclusion = 0;

// Fill `list` for `target`, scanning data 1..NDATA in index order and
// skipping datum `excluded` (by index only; kNoExclusion skips none). This
// full scan is the reference for every faster search.
void search(const DataSet& data, const Variogram& vg, const SearchParams& sp, Point target,
            std::int32_t excluded, NeighbourList& list);

}  // namespace dk
