#include "model/search.h"

namespace dk {

// Heapsort as the program has always done it: the exact sequence of moves
// fixes the order of equal distances, so the comparisons stay strict and the
// left child wins a tie.
void HSORT(std::int32_t* CINDX, float* CDIST, std::int32_t n) {
  if (n < 2) return;
  std::int32_t L = n / 2 + 1;
  std::int32_t IR = n;
  for (;;) {
    float held_dist;
    std::int32_t held_indx;
    if (L > 1) {
      --L;
      held_dist = CDIST[L];
      held_indx = CINDX[L];
    } else {
      held_dist = CDIST[IR];
      held_indx = CINDX[IR];
      CDIST[IR] = CDIST[1];
      CINDX[IR] = CINDX[1];
      --IR;
      if (IR == 1) {
        CDIST[1] = held_dist;
        CINDX[1] = held_indx;
        return;
      }
    }
    std::int32_t I = L;
    std::int32_t J = L + L;
    while (J <= IR) {
      if (J < IR && CDIST[J] < CDIST[J + 1]) ++J;
      if (held_dist < CDIST[J]) {
        CDIST[I] = CDIST[J];
        CINDX[I] = CINDX[J];
        I = J;
        J = J + J;
      } else {
        J = IR + 1;
      }
    }
    CDIST[I] = held_dist;
    CINDX[I] = held_indx;
  }
}

namespace {

// HSORT of entries 1..n when entries 1..n-1 are already sorted: with all n
// distances distinct the sorted order is unique, so inserting entry n in
// its place gives exactly what the heapsort gives. Returns false, changing
// nothing, when some distances tie (or entries 1..n-1 are not in strictly
// increasing order); the order of ties is the heapsort's alone to decide.
bool insert_if_distinct(std::int32_t* CINDX, float* CDIST, std::int32_t n) {
  // CDIST(i) < CDIST(i + 1) for i = 1..n-2, without a branch per entry.
  bool increasing = true;
  for (std::int32_t i = 1; i + 1 < n; ++i) increasing &= CDIST[i] < CDIST[i + 1];
  if (!increasing) return false;
  const float d = CDIST[n];
  const std::int32_t j = CINDX[n];
  std::int32_t p = n;  // the slot that d takes
  while (p > 1 && CDIST[p - 1] > d) --p;
  if (p > 1 && !(CDIST[p - 1] < d)) return false;
  for (std::int32_t i = n; i > p; --i) {
    CDIST[i] = CDIST[i - 1];
    CINDX[i] = CINDX[i - 1];
  }
  CDIST[p] = d;
  CINDX[p] = j;
  return true;
}

}  // namespace

void offer_candidate(NeighbourList& list, std::int32_t NCLOSE, std::int32_t j, ext distance) {
  offer_rounded(list, NCLOSE, j, store(distance));
}

void offer_rounded(NeighbourList& list, std::int32_t NCLOSE, std::int32_t j, float CDIST) {
  float* const cdist = list.CDIST.data();
  std::int32_t* const cindx = list.CINDX.data();
  const std::int32_t nfound = ++list.NFOUND;
  cindx[nfound] = j;
  cdist[nfound] = CDIST;
  if (nfound == 1) return;
  if (nfound <= NCLOSE) {
    if (list.heapsort_always || !insert_if_distinct(cindx, cdist, nfound))
      HSORT(cindx, cdist, nfound);
    return;
  }
  // The list was full: the candidate, parked in slot NCLOSE + 1, takes the
  // farthest slot only if strictly closer.
  list.NFOUND = NCLOSE;
  if (cdist[NCLOSE] > cdist[NCLOSE + 1]) {
    cdist[NCLOSE] = cdist[NCLOSE + 1];
    cindx[NCLOSE] = j;
    if (list.heapsort_always || !insert_if_distinct(cindx, cdist, NCLOSE))
      HSORT(cindx, cdist, NCLOSE);
  }
}

void search(const DataSet& data, const Variogram& vg, const SearchParams& sp, Point target,
            std::int32_t excluded, NeighbourList& list) {
  const ext radius = sp.RADIUS;
  list.NFOUND = 0;
  for (std::int32_t j = 1; j <= data.NDATA; ++j) {
    if (j == excluded) continue;  // by index only: a twin location stays in
    const ext d = ADIST(vg, target, data.point(j));
    if (d <= radius) offer_candidate(list, sp.NCLOSE, j, d);  // unrounded test
  }
}

}  // namespace dk
