#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "variogram/experimental.h"

namespace dk::variogram {
namespace {

// A 4 x 4 lattice of unit spacing with z = x: a pair's squared difference is
// dx^2, so every lag can be counted by hand.
Sample lattice() {
  Sample s;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      s.x.push_back(x);
      s.y.push_back(y);
      s.z.push_back(x);
    }
  return s;
}

const LagPlan kUnitLags{2.0, 1.0, 2};  // (0, 1] and (1, 2]; sqrt(5) is beyond

TEST(Experimental, LatticeCountedByHand) {
  const Experimental e = compute_experimental(lattice(), kUnitLags, {{0, 45, 90, 135}, 22.5}, {});
  EXPECT_EQ(e.zero_pairs, 0);
  // Distance 1: 12 along x (gamma 1/2), 12 along y (0). Lag 2: 18 diagonals
  // at sqrt(2) (1/2), 8 at 2 along x (2), 8 at 2 along y (0).
  ASSERT_EQ(e.all.lags.size(), 2u);
  EXPECT_EQ(e.all.lags[0].pairs, 24);
  EXPECT_DOUBLE_EQ(e.all.lags[0].distance, 1.0);
  EXPECT_DOUBLE_EQ(e.all.lags[0].semivariance, 0.25);
  EXPECT_EQ(e.all.lags[1].pairs, 34);
  EXPECT_DOUBLE_EQ(e.all.lags[1].distance, (18 * std::sqrt(2.0) + 32) / 34);
  EXPECT_DOUBLE_EQ(e.all.lags[1].semivariance, 25.0 / 34);

  struct Expect {
    std::int64_t pairs;
    double distance, gamma, hx, hy;
  };
  const double r2 = std::sqrt(2.0);
  const Expect want[4][2] = {
      {{12, 1, 0.5, 1, 0}, {8, 2, 2, 2, 0}},   // 0: along x
      {{0, 0, 0, 0, 0}, {9, r2, 0.5, 1, 1}},   // 45: (1, 1)
      {{12, 1, 0, 0, 1}, {8, 2, 0, 0, 2}},     // 90: along y
      {{0, 0, 0, 0, 0}, {9, r2, 0.5, -1, 1}},  // 135: (-1, 1), sense along 135
  };
  ASSERT_EQ(e.directions.size(), 4u);
  for (int d = 0; d < 4; ++d)
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE("direction " + e.directions[d].label + " lag " + std::to_string(k + 1));
      const Lag& l = e.directions[d].lags[k];
      EXPECT_EQ(l.pairs, want[d][k].pairs);
      EXPECT_DOUBLE_EQ(l.distance, want[d][k].distance);
      EXPECT_DOUBLE_EQ(l.semivariance, want[d][k].gamma);
      EXPECT_NEAR(l.hx, want[d][k].hx, 1e-15);
      EXPECT_NEAR(l.hy, want[d][k].hy, 1e-15);
    }
  EXPECT_EQ(e.directions[1].label, "45");
}

// Two directions of tolerance 45 meet at 45 and 135 degrees: a pair on such
// a boundary belongs to the direction counterclockwise of it, once.
TEST(Experimental, PairOnADirectionBoundary) {
  const Experimental e = compute_experimental(lattice(), kUnitLags, {{0, 90}, 45}, {});
  // Lag 2: 8 along x + 9 at 135 degrees (from 90's upper edge, excluded
  // there, to 0's lower edge, included); 8 along y + 9 at 45 degrees.
  EXPECT_EQ(e.directions[0].lags[1].pairs, 17);
  EXPECT_EQ(e.directions[1].lags[1].pairs, 17);
  EXPECT_DOUBLE_EQ(e.directions[0].lags[1].semivariance, (8 * 2.0 + 9 * 0.5) / 17);
  EXPECT_DOUBLE_EQ(e.directions[1].lags[1].semivariance, (9 * 0.5) / 17);
  // The same seen from a direction whose lower edge is 45: it takes them.
  const Experimental f = compute_experimental(lattice(), kUnitLags, {{67.5}, 22.5}, {});
  EXPECT_EQ(f.directions[0].lags[1].pairs, 9);
  // Tolerance 90 takes every pair.
  const Experimental g = compute_experimental(lattice(), kUnitLags, {{30}, 90}, {});
  EXPECT_EQ(g.directions[0].pairs(), e.all.pairs());
}

TEST(Experimental, PairsAtDistanceZeroCountedApart) {
  Sample s = lattice();
  // Two more values at (0, 0) and one more at (3, 3): z 0, 2, 4 at (0, 0)
  // give three pairs at distance 0, z 3, 3 at (3, 3) one.
  s.x.insert(s.x.end(), {0, 0, 3});
  s.y.insert(s.y.end(), {0, 0, 3});
  s.z.insert(s.z.end(), {2, 4, 3});
  const Experimental e = compute_experimental(s, kUnitLags, {{0}, 22.5}, {});
  EXPECT_EQ(e.zero_pairs, 4);
  EXPECT_DOUBLE_EQ(e.zero_semivariance, 0.5 * (4 + 16 + 4 + 0) / 4);
  // They are in no lag: lag 1 has the lattice's 24 pairs and 2 + 2 more
  // from the extra points at (0, 0) to (1, 0) and (0, 1), 1 + 1 from (3, 3).
  EXPECT_EQ(e.all.lags[0].pairs, 24 + 4 + 2);
}

TEST(Experimental, LagBoundsAndDefaults) {
  EXPECT_EQ(lag_of(1.0, 1.0), 1);  // k*w belongs to lag k
  EXPECT_EQ(lag_of(1e-300, 1.0), 1);
  EXPECT_EQ(lag_of(std::nextafter(1.0, 2.0), 1.0), 2);
  EXPECT_EQ(lag_of(0.3, 0.1), 3);  // 0.3 <= 3 * 0.1 in double
  EXPECT_EQ(lag_of(0.7, 0.1), 7);
  Sample s;
  s.x = {0, 30, 0};
  s.y = {0, 40, 40};
  s.z = {0, 0, 0};
  const LagPlan p = plan_lags(s, {}, {});
  EXPECT_DOUBLE_EQ(p.cutoff, 50.0 / 3);
  EXPECT_EQ(p.lags, kDefaultLagCount);
  const LagPlan q = plan_lags(s, 10.0, 3.0);
  EXPECT_EQ(q.lags, 4);
  EXPECT_EQ(plan_lags(s, 9.0, 3.0).lags, 3);
}

// Random data, all pairs counted directly, against the bucket grid, for
// cutoffs from a few cells of the grid to more than the whole extent; and
// the sums do not depend on the number of threads, to the bit.
TEST(Experimental, EveryPairWithinTheCutoffOnceOnAnyThreads) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(0, 100);
  Sample s;
  for (int i = 0; i < 3000; ++i) {
    s.x.push_back(std::floor(u(gen)));  // whole numbers: many equal points
    s.y.push_back(std::floor(u(gen) * 0.5));
    s.z.push_back(u(gen));
  }
  const DirectionSet dirs{{0, 45, 90, 135}, 22.5};
  for (const double cutoff : {3.0, 20.0, 150.0}) {
    SCOPED_TRACE("cutoff " + std::to_string(cutoff));
    const LagPlan plan{cutoff, cutoff / 7, 7};
    std::vector<std::int64_t> want(plan.lags, 0);
    std::int64_t zero = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
      for (std::size_t j = i + 1; j < s.size(); ++j) {
        const double dx = s.x[j] - s.x[i], dy = s.y[j] - s.y[i];
        const double h = std::sqrt(dx * dx + dy * dy);
        if (h == 0) ++zero;
        else if (h <= cutoff) ++want[lag_of(h, plan.width) - 1];
      }
    const Experimental one = compute_experimental(s, plan, dirs, {true, 1});
    EXPECT_EQ(one.zero_pairs, zero);
    std::int64_t in_dirs = 0;
    for (int k = 0; k < plan.lags; ++k) {
      EXPECT_EQ(one.all.lags[k].pairs, want[k]) << "lag " << k + 1;
      for (const DirectionalVariogram& v : one.directions) in_dirs += v.lags[k].pairs;
    }
    EXPECT_EQ(in_dirs, one.all.pairs());  // the four directions tile the half-turn
    for (const int threads : {2, 5, 16}) {
      const Experimental many = compute_experimental(s, plan, dirs, {true, threads});
      for (int k = 0; k < plan.lags; ++k) {
        EXPECT_EQ(std::memcmp(&one.all.lags[k], &many.all.lags[k], sizeof(Lag)), 0);
        for (std::size_t d = 0; d < dirs.angles.size(); ++d)
          EXPECT_EQ(
              std::memcmp(&one.directions[d].lags[k], &many.directions[d].lags[k], sizeof(Lag)), 0);
      }
      EXPECT_EQ(std::memcmp(one.map.gamma.data(), many.map.gamma.data(),
                            one.map.gamma.size() * sizeof(double)),
                0);
    }
  }
}

// The map holds each pair at h and -h: symmetric through its centre, and
// without NaN where the lattice has pairs.
TEST(Experimental, VariogramMapOfTheLattice) {
  const Experimental e = compute_experimental(lattice(), kUnitLags, {{0}, 22.5}, {true, 1});
  ASSERT_EQ(e.map.n, 5);
  EXPECT_DOUBLE_EQ(e.map.cell, 2.0 / 2.5);
  const int n = e.map.n;
  auto at = [&](int ix, int iy) {  // cell of lag (ix, iy) cells, row of largest hy first
    return static_cast<std::size_t>(n / 2 - iy) * n + (ix + n / 2);
  };
  EXPECT_EQ(e.map.pairs[at(1, 0)], 12);
  EXPECT_EQ(e.map.pairs[at(-1, 0)], 12);
  EXPECT_DOUBLE_EQ(e.map.gamma[at(1, 0)], 0.5);
  EXPECT_DOUBLE_EQ(e.map.gamma[at(0, 1)], 0.0);
  EXPECT_EQ(e.map.pairs[at(-1, 1)], 9);
  // The outer cells end at the cutoff: dx = 2 lies on their edge, outside.
  EXPECT_TRUE(std::isnan(e.map.gamma[at(2, 0)]));
  EXPECT_TRUE(std::isnan(e.map.gamma[at(0, 0)]));
  for (std::size_t c = 0; c < e.map.pairs.size(); ++c)
    EXPECT_EQ(e.map.pairs[c], e.map.pairs[e.map.pairs.size() - 1 - c]);
}

// Above the limit the default takes the pairs of a fixed choice of the
// data: the same choice every time, spread over the deck (a lattice in row
// order keeps points from every row and column), and exactly the variogram
// of those data alone; --all-pairs takes them all.
TEST(Experimental, SubsetOfTheDataAboveTheLimit) {
  EXPECT_TRUE(pair_subset(kMaxDataForAllPairs).empty());
  const std::size_t side = 400;  // 160000 data
  const std::vector<std::size_t> picked = pair_subset(side * side);
  ASSERT_EQ(picked.size(), kMaxDataForAllPairs);
  EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end()));
  EXPECT_TRUE(std::adjacent_find(picked.begin(), picked.end()) == picked.end());
  EXPECT_LT(picked.back(), side * side);
  EXPECT_EQ(picked, pair_subset(side * side));
  std::vector<int> rows(side), cols(side);
  for (std::size_t i : picked) ++rows[i / side], ++cols[i % side];
  EXPECT_GT(*std::min_element(rows.begin(), rows.end()), 200);
  EXPECT_GT(*std::min_element(cols.begin(), cols.end()), 200);

  Sample s;
  for (std::size_t i = 0; i < side * side; ++i) {
    s.x.push_back(static_cast<double>(i % side));
    s.y.push_back(static_cast<double>(i / side));
    s.z.push_back(std::sin(0.1 * static_cast<double>(i % side)) +
                  0.01 * static_cast<double>(i % 7));
  }
  Sample sub;
  for (std::size_t i : picked) {
    sub.x.push_back(s.x[i]);
    sub.y.push_back(s.y[i]);
    sub.z.push_back(s.z[i]);
  }
  const LagPlan plan{3.0, 1.0, 3};
  const DirectionSet dirs{{0, 90}, 45};
  const Experimental by_default = compute_experimental(s, plan, dirs, {});
  const Experimental of_subset = compute_experimental(sub, plan, dirs, {});
  EXPECT_EQ(by_default.data, side * side);
  EXPECT_EQ(by_default.data_used, kMaxDataForAllPairs);
  EXPECT_EQ(subset_note(by_default),
            "pairs of 100000 of the 160000 data (a fixed choice, the same on every run); "
            "driftkrig-variogram --all-pairs takes every pair");
  ASSERT_EQ(by_default.all.lags.size(), of_subset.all.lags.size());
  for (std::size_t k = 0; k < by_default.all.lags.size(); ++k) {
    EXPECT_EQ(by_default.all.lags[k].pairs, of_subset.all.lags[k].pairs);
    EXPECT_EQ(by_default.all.lags[k].semivariance, of_subset.all.lags[k].semivariance);
  }
  ComputeOptions every;
  every.all_pairs = true;
  const Experimental all = compute_experimental(s, plan, dirs, every);
  EXPECT_EQ(all.data_used, side * side);
  EXPECT_EQ(subset_note(all), "");
  // Lag 1 of the whole lattice: every horizontal and vertical neighbour.
  EXPECT_EQ(all.all.lags[0].pairs, static_cast<std::int64_t>(2 * side * (side - 1)));
}

}  // namespace
}  // namespace dk::variogram
