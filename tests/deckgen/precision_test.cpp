// The smallest distance between distinct points, which the precision check
// compares with the float step: the same value as over all pairs, on
// layouts that defeat a plain sweep (transects across it) as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "deckgen/precision.h"

namespace dk::deckgen::testing {
namespace {

struct Layout {
  std::string name;
  std::vector<double> x, y;
};

double all_pairs(const Layout& l) {
  double best = INFINITY;
  for (std::size_t i = 0; i < l.x.size(); ++i)
    for (std::size_t j = i + 1; j < l.x.size(); ++j)
      if (l.x[i] != l.x[j] || l.y[i] != l.y[j])
        best = std::min(best, std::hypot(l.x[j] - l.x[i], l.y[j] - l.y[i]));
  return std::isinf(best) ? 0 : best;
}

// Deterministic values in [0, 1).
struct Lcg {
  std::uint64_t s = 12345;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
  }
};

std::vector<Layout> layouts() {
  std::vector<Layout> v;
  Lcg rng;
  auto add = [&](std::string name) { return &v.emplace_back(Layout{std::move(name), {}, {}}); };
  {
    Layout* l = add("a transect across x with a far point along x");
    for (int i = 0; i < 1500; ++i) l->x.push_back(3), l->y.push_back(i * 0.37 + rng.next() * 0.1);
    l->x.push_back(1e6), l->y.push_back(5);
  }
  {
    Layout* l = add("a transect across y with a far point along y");
    for (int i = 0; i < 1500; ++i) l->x.push_back(i * 0.37 + rng.next() * 0.1), l->y.push_back(-2);
    l->x.push_back(7), l->y.push_back(-1e6);
  }
  {
    Layout* l = add("two parallel transects, closest across them");
    for (int i = 0; i < 800; ++i)
      for (double x : {10.0, 10.3}) l->x.push_back(x), l->y.push_back(i * 1.0 + (x > 10 ? 0.5 : 0));
  }
  {
    Layout* l = add("a lattice: many pairs at the smallest distance, duplicates");
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j)
        for (int k = 0; k < 1 + (i == j); ++k) l->x.push_back(i * 0.25), l->y.push_back(j * 0.25);
  }
  {
    Layout* l = add("a random cloud, large coordinates");
    for (int i = 0; i < 2000; ++i)
      l->x.push_back(500000 + rng.next() * 1000), l->y.push_back(5000000 + rng.next() * 800);
  }
  {
    Layout* l = add("a diagonal line with a cluster");
    for (int i = 0; i < 1000; ++i) l->x.push_back(i * 0.5), l->y.push_back(i * 0.5);
    for (int i = 0; i < 50; ++i)
      l->x.push_back(100 + rng.next()), l->y.push_back(-100 + rng.next());
  }
  add("two points at the same place")->x = {1, 1};
  v.back().y = {2, 2};
  add("one point")->x = {4};
  v.back().y = {5};
  add("no point");
  return v;
}

TEST(SmallestDistance, AgreesWithAllPairsOnEveryLayout) {
  for (const Layout& l : layouts()) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(smallest_distance(l.x, l.y), all_pairs(l));
  }
}

// 10^5 points on one line across the axis of larger spread: all pairs of
// them (5·10^9) would take the better part of a minute; the sweep takes
// milliseconds.
TEST(SmallestDistance, LongTransectAcrossTheSpread) {
  std::vector<double> x, y;
  for (int i = 0; i < 100000; ++i) {
    x.push_back(0);
    y.push_back(i * 0.5);
  }
  x.push_back(1e7);
  y.push_back(0);
  EXPECT_EQ(smallest_distance(x, y), 0.5);
  EXPECT_EQ(smallest_distance(y, x), 0.5);
}

}  // namespace
}  // namespace dk::deckgen::testing
