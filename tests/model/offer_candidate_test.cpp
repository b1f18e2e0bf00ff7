// offer_candidate (an insertion where all distances differ) against the
// heapsort after every offer, on sequences rich in ties.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "model/search.h"

namespace dk {
namespace {

// The list kept with a heapsort after every insertion and replacement.
void offer_by_heapsort(NeighbourList& list, std::int32_t NCLOSE, std::int32_t j, ext distance) {
  const std::int32_t nfound = ++list.NFOUND;
  list.CINDX[nfound] = j;
  list.CDIST[nfound] = store(distance);
  if (nfound == 1) return;
  if (nfound <= NCLOSE) {
    HSORT(list.CINDX.data(), list.CDIST.data(), nfound);
    return;
  }
  list.NFOUND = NCLOSE;
  if (list.CDIST[NCLOSE] > list.CDIST[NCLOSE + 1]) {
    list.CDIST[NCLOSE] = list.CDIST[NCLOSE + 1];
    list.CINDX[NCLOSE] = j;
    HSORT(list.CINDX.data(), list.CDIST.data(), NCLOSE);
  }
}

TEST(OfferCandidate, SameListAsTheHeapsortAfterEveryOffer) {
  std::mt19937 rng(99);
  for (int t = 0; t < 2000; ++t) {
    const std::int32_t nclose = 1 + static_cast<std::int32_t>(rng() % kMaxNclose);
    const int levels = 1 + static_cast<int>(rng() % (t % 3 == 0 ? 1000000 : 12));
    const int count = static_cast<int>(rng() % 120);
    NeighbourList fast, ref;
    for (int j = 1; j <= count; ++j) {
      // Few distinct levels make ties; a zero of either sign now and then.
      ext d = static_cast<ext>(rng() % levels) * 0.375L + 1e-3L;
      if (rng() % 50 == 0) d = (rng() & 1) ? 0.0L : -0.0L;
      offer_candidate(fast, nclose, j, d);
      offer_by_heapsort(ref, nclose, j, d);
      ASSERT_EQ(fast.NFOUND, ref.NFOUND);
      for (std::int32_t k = 1; k <= ref.NFOUND + (j > nclose ? 1 : 0); ++k) {
        ASSERT_EQ(fast.CINDX[k], ref.CINDX[k]) << "case " << t << ", offer " << j << ", slot " << k;
        ASSERT_EQ(fast.CDIST[k], ref.CDIST[k]) << "case " << t << ", offer " << j << ", slot " << k;
      }
    }
  }
}

}  // namespace
}  // namespace dk
