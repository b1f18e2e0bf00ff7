// The indexed search against the full scan: the same list, entry for entry,
// on data sets made to tie, to coincide and to sit on the radius, on every
// SIMD target.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "model/data_index.h"
#include "model/simd_targets.h"
#include "support/models.h"

namespace dk {
namespace {

struct Layout {
  const char* what;
  float ratio, angle, radius;
  std::int32_t nclose;
  int kind;  // 0 random, 1 lattice (ties), 2 clustered duplicates, 3 on a line
};

// Kinds 1 and 2 snap coordinates to a grid so that exact ties arise. Kind 1 ignores rng and
// depends on i alone, while the other kinds advance the caller's generator, so the order of calls
// decides the data.
DataSet make_data(int kind, int n, std::mt19937& rng) {
  std::vector<Point> pts;
  std::uniform_real_distribution<float> u(-50.0f, 150.0f);
  for (int i = 0; i < n; ++i) {
    float x, y;
    switch (kind) {
      case 1:
        // Twenty points to a row, 5 apart: i = 37 gives (85, 5), and 400 points fill a square from
        // 0 to 95.
        x = static_cast<float>(i % 20) * 5.0f;
        y = static_cast<float>(i / 20) * 5.0f;
        break;
      case 2:
        // Rounding down to multiples of 10 leaves 20 values per axis, -50 to 140, so several of
        // 400 points share a position.
        x = std::floor(u(rng) / 10.0f) * 10.0f;
        y = std::floor(u(rng) / 10.0f) * 10.0f;
        break;
      case 3:
        x = u(rng);
        y = 7.0f;
        break;
      default: x = u(rng); y = u(rng);
    }
    pts.push_back({x, y});
  }
  return test::data_at(pts);
}

// Entries count from 1 and are compared in order, so equal distances listed in a different order
// fail too. The count is asserted first because it bounds the loop; a failed ASSERT leaves only
// this helper, and the caller goes on to its next target.
void expect_same_list(const NeighbourList& a, const NeighbourList& b, const char* what, Point t) {
  ASSERT_EQ(a.NFOUND, b.NFOUND) << what << " at " << t.x << "," << t.y;
  for (std::int32_t k = 1; k <= a.NFOUND; ++k) {
    ASSERT_EQ(a.CINDX[k], b.CINDX[k]) << what << " entry " << k;
    ASSERT_EQ(a.CDIST[k], b.CDIST[k]) << what << " entry " << k;
  }
}

TEST(DataIndex, GivesTheListOfTheFullScan) {
  const Layout layouts[] = {
      {"isotropic", 1.0f, 0.0f, 12.0f, 16, 0},
      {"anisotropic", 2.0f, 30.0f, 20.0f, 16, 0},
      {"strong anisotropy", 9.0f, 120.0f, 25.0f, 8, 0},
      {"ratio below one", 0.25f, 45.0f, 10.0f, 12, 0},
      {"lattice ties", 1.0f, 0.0f, 10.0f, 5, 1},
      {"lattice ties at the radius", 4.0f, 90.0f, 10.0f, 7, 1},
      {"duplicates", 1.0f, 0.0f, 15.0f, 6, 2},
      {"data on a line", 2.0f, 10.0f, 9.0f, 4, 3},
      {"radius zero", 1.0f, 0.0f, 0.0f, 4, 1},
      {"negative radius", 1.0f, 0.0f, -1.0f, 4, 0},
      {"radius wider than the data", 1.0f, 0.0f, 1000.0f, 30, 0},
      {"a hundred within the radius", 1.0f, 0.0f, 60.0f, 30, 0},
      {"lattice ties in a wide radius", 2.0f, 0.0f, 40.0f, 30, 1},
      {"tiny ratio", 1e-12f, 30.0f, 5.0f, 10, 0},
      {"one neighbour", 1.0f, 0.0f, 30.0f, 1, 0},
  };
  for_each_simd_target([&](std::int64_t) {
    // Seeded afresh for each SIMD target, so all of them see the same data and search points.
    std::mt19937 rng(2026);
    for (const Layout& l : layouts) {
      const DataSet data = make_data(l.kind, 400, rng);
      const Variogram vg = test::model(0.0f, 1.0f, 10.0f, l.ratio, l.angle);
      const SearchParams sp{l.nclose, 1, 3, l.radius};
      const DataIndex index(data, vg, l.radius);
      // The scratch and both lists serve all 300 targets of a layout, so anything left over from
      // one search that affected the next would show up as a difference.
      SearchScratch scratch;
      NeighbourList plain, fast;
      std::uniform_real_distribution<float> u(-70.0f, 170.0f);
      for (int t = 0; t < 300; ++t) {
        // Targets at random, on data (cross-validation) and on lattice points.
        const std::int32_t excluded = t % 3 == 0 ? 1 + t % data.NDATA : kNoExclusion;
        // Relies on kNoExclusion converting to false; data numbers start at 1, so t = 0 excludes
        // datum 1 and t = 3 datum 4.
        Point target = excluded ? data.point(excluded) : Point{u(rng), u(rng)};
        // Rounds to the lattice spacing, 12.6 to 15 for example, which puts several data at equal
        // distances.
        if (t % 3 == 1) target = {std::round(target.x / 5) * 5, std::round(target.y / 5) * 5};
        search(data, vg, sp, target, excluded, plain);
        index.search(data, vg, sp, target, excluded, fast, scratch);
        expect_same_list(plain, fast, l.what, target);
      }
    }
  });
}

TEST(DataIndex, FallsBackWhereItCannotPromiseTheSameResult) {
  std::mt19937 rng(7);
  DataSet data = make_data(0, 50, rng);
  for (float ratio : {0.0f, -1.0f}) {
    const Variogram vg = test::model(0.0f, 1.0f, 10.0f, ratio);
    EXPECT_FALSE(DataIndex(data, vg, 10.0f).usable()) << ratio;
  }
  const Variogram vg = test::model(0.0f, 1.0f, 10.0f);
  EXPECT_TRUE(DataIndex(data, vg, 10.0f).usable());
  // Still a finite float, though near the largest, about 3.4e38. The model and radius are those
  // just accepted, so this coordinate alone changes the answer.
  data.X[3] = 3e38f;  // differences with it could overflow
  EXPECT_FALSE(DataIndex(data, vg, 10.0f).usable());
}

}  // namespace
}  // namespace dk
