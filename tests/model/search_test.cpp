/*
 * Small hand-worked layouts go through the neighbour search, and the resulting list is compared
 * slot by slot, both datum numbers and distances. Ties matter as much as distances here, because
 * the heapsort that orders the list moves equal entries in a fixed pattern that shows in the
 * expected numbers. Two further tests therefore pin that sort on its own, and another confirms the
 * roundings that the edge cases depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/search.h"
#include "support/models.h"

namespace dk {
namespace {

using test::data_at;

// ANGLE 0: COSA 1, SINA 0.
Variogram isotropic(float ratio = 1.0f) { return test::model(0, 1, 1, ratio); }

// 4 - 2^-22, the float just below 4: the point (3, kJustBelow4) lies at
// 4.99999981, which is below 5 but rounds to 5.0f.
constexpr float kJustBelow4 = 3.99999976158142089844f;

TEST(Search, ListContentsAndOrder) {
  struct Case {
    const char* what;
    std::vector<Point> pts;
    Point target;
    std::int32_t excluded;
    std::int32_t nclose;
    float radius;
    float ratio;
    std::vector<std::int32_t> indx;
    std::vector<float> dist;
  };
  // Ties follow from a sort after each offer. With 2,2,2,1 the list goes {1}, {2,1}, then {2,1,3}
  // sorted to {1,3,2}; datum 4 takes the last slot from datum 2, and sorting gives {4,3,1}. The
  // radius is compared with the unrounded distance, but a full list compares rounded ones:
  // 4.99999981 does not displace a stored 5.
  const Case cases[] = {
      {"5,3,3: after three candidates",
       {{5, 0}, {3, 0}, {0, 3}},
       {0, 0},
       kNoExclusion,
       3,
       10,
       1,
       {2, 3, 1},
       {3, 3, 5}},
      {"5,3,3,3: the fourth replaces datum 1",
       {{5, 0}, {3, 0}, {0, 3}, {-3, 0}},
       {0, 0},
       kNoExclusion,
       3,
       10,
       1,
       {3, 4, 2},
       {3, 3, 3}},
      {"2,2,2,1: datum 2 dropped",
       {{2, 0}, {0, 2}, {-2, 0}, {1, 0}},
       {0, 0},
       kNoExclusion,
       3,
       10,
       1,
       {4, 3, 1},
       {1, 2, 2}},
      {"4,1,4,4: equal distance is not closer",
       {{4, 0}, {1, 0}, {0, 4}, {-4, 0}},
       {0, 0},
       kNoExclusion,
       3,
       10,
       1,
       {2, 3, 1},
       {1, 4, 4}},
      {"exactly NCLOSE accepted",
       {{3, 0}, {1, 0}, {0, 2}},
       {0, 0},
       kNoExclusion,
       3,
       10,
       1,
       {2, 3, 1},
       {1, 2, 3}},
      {"full list: same rounded distance is dropped",
       {{1, 0}, {2, 0}, {5, 0}, {3, kJustBelow4}},
       {0, 0},
       kNoExclusion,
       3,
       10,
       1,
       {1, 2, 3},
       {1, 2, 5}},
      {"radius edge: equal accepted, above but rounding to it rejected",
       {{3, 4}, {5, 0.001f}, {-4, -3}},
       {0, 0},
       kNoExclusion,
       5,
       5,
       1,
       {3, 1},
       {5, 5}},
      {"rounded distance kept", {{5, 0.001f}}, {0, 0}, kNoExclusion, 5, 6, 1, {1}, {5}},
      {"ellipse: RATIO 4 halves the reach across",
       {{10, 0}, {0, 10}},
       {0, 0},
       kNoExclusion,
       5,
       15,
       4,
       {1},
       {10}},
      {"exclusion by index only", {{1, 1}, {1, 1}, {2, 1}}, {1, 1}, 1, 5, 10, 1, {2, 3}, {0, 1}},
      {"single datum left out", {{1, 1}}, {1, 1}, 1, 5, 10, 1, {}, {}},
      {"negative radius", {{0, 0}, {1, 0}}, {0, 0}, kNoExclusion, 5, -1, 1, {}, {}},
  };
  for (const Case& c : cases) {
    NeighbourList list;
    list.NFOUND = 99;  // every search starts from an empty list
    SearchParams sp{c.nclose, 0, 2, c.radius};
    search(data_at(c.pts), isotropic(c.ratio), sp, c.target, c.excluded, list);
    // Fatal on a mismatch, since the loop below would otherwise read slots this search did not
    // fill.
    ASSERT_EQ(list.NFOUND, static_cast<std::int32_t>(c.indx.size())) << c.what;
    for (std::size_t k = 0; k < c.indx.size(); ++k) {
      EXPECT_EQ(list.CINDX[k + 1], c.indx[k]) << c.what << ", slot " << k + 1;
      EXPECT_EQ(list.CDIST[k + 1], c.dist[k]) << c.what << ", slot " << k + 1;
    }
  }
}

// The edge cases above rest on these roundings.
TEST(Search, EdgeDistancesAreWhatTheCasesNeed) {
  // One factor is widened so that the product is not first rounded to float. The root is about
  // 5.0000001, and floats near 5 lie about 4.8e-7 apart, so it rounds back to 5.
  const ext above = sqrt_ext(25 + 0.001f * static_cast<ext>(0.001f));
  EXPECT_GT(above, 5);
  EXPECT_EQ(to_float(above), 5.0f);
  const ext below = sqrt_ext(9 + kJustBelow4 * static_cast<ext>(kJustBelow4));
  EXPECT_LT(below, 5);
  EXPECT_EQ(to_float(below), 5.0f);
}

// The sort is not stable, and the order it gives to equal keys is part of the expected result:
// search lists with ties change if it does.
TEST(Hsort, TiesAndSmallCounts) {
  struct Case {
    const char* what;
    std::vector<float> dist;
    std::vector<std::int32_t> indx_after;
  };
  const Case cases[] = {
      {"two equal exchange", {7, 7}, {2, 1}},
      {"three equal: b, c, a", {7, 7, 7}, {2, 3, 1}},
      {"one entry unchanged", {7}, {1}},
      {"no entry", {}, {}},
  };
  for (const Case& c : cases) {
    const std::int32_t n = static_cast<std::int32_t>(c.dist.size());
    // One spare element at each end: slot 0 is unused by the 1-based sort, and slot n + 1 shows a
    // write past the end. With n = 0 these two are the whole array.
    std::vector<float> dist(c.dist.size() + 2, -1.0f);
    std::vector<std::int32_t> indx(c.dist.size() + 2, -1);
    for (std::int32_t k = 1; k <= n; ++k) {
      dist[k] = c.dist[k - 1];
      indx[k] = k;
    }
    HSORT(indx.data(), dist.data(), n);
    for (std::int32_t k = 1; k <= n; ++k) EXPECT_EQ(indx[k], c.indx_after[k - 1]) << c.what;
    EXPECT_EQ(indx[0], -1) << c.what;
    EXPECT_EQ(indx[n + 1], -1) << c.what;
  }
}

TEST(Hsort, SortsAndCarriesIndices) {
  // The leading 0 only fills slot 0, so n is 12. The value 2 occurs three times, and the order
  // among those three is left open.
  std::vector<float> dist{0, 9, 2, 7, 2, 5, 0.5f, 8, 3, 1, 6, 4, 2};
  std::vector<std::int32_t> indx(dist.size());
  for (std::size_t k = 0; k < dist.size(); ++k) indx[k] = static_cast<std::int32_t>(k);
  const std::vector<float> before = dist;
  const std::int32_t n = static_cast<std::int32_t>(dist.size()) - 1;
  HSORT(indx.data(), dist.data(), n);
  for (std::int32_t k = 1; k <= n; ++k) {
    // Looking up the original distance through the carried index shows that both arrays were
    // permuted together.
    EXPECT_EQ(dist[k], before[indx[k]]) << "slot " << k;
    if (k > 1) {
      EXPECT_LE(dist[k - 1], dist[k]) << "slot " << k;
    }
  }
}

}  // namespace
}  // namespace dk
