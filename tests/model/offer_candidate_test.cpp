// offer_candidate (an insertion where all distances differ) against its own
// reference behaviour, the heapsort after every offer, on sequences rich in
// ties.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "model/search.h"

namespace dk {
namespace {

TEST(OfferCandidate, SameListAsTheHeapsortAfterEveryOffer) {
  std::mt19937 rng(99);
  for (int t = 0; t < 2000; ++t) {
    const std::int32_t nclose = 1 + static_cast<std::int32_t>(rng() % kMaxNclose);
    const int levels = 1 + static_cast<int>(rng() % (t % 3 == 0 ? 1000000 : 12));
    const int count = static_cast<int>(rng() % 120);
    NeighbourList fast, ref;
    ref.heapsort_always = true;
    for (int j = 1; j <= count; ++j) {
      // Few distinct levels make ties; a zero of either sign now and then.
      ext d = static_cast<ext>(rng() % levels) * ext(0.375) + ext(1e-3);
      if (rng() % 50 == 0) d = ext((rng() & 1) ? 0.0 : -0.0);
      offer_candidate(fast, nclose, j, d);
      offer_candidate(ref, nclose, j, d);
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
