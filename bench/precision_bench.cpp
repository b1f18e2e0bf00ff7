// Timings of driftkrig-deck's precision check (the smallest distance between
// distinct points, and the points that float32 would merge).
//
//   bench_precision [NPOINTS]
//
// NPOINTS (default 1000000) points in three layouts: at random in a square
// (one datum per 100 square units, as gen_deck), on one transect across the
// axis of larger spread (every point on one vertical line, one point far
// along x), and on a regular lattice. Each is timed best of three.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deckgen/precision.h"

using namespace dk::deckgen;

namespace {

struct Lcg {
  std::uint64_t s = 12345;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
  }
};

void time_layout(const char* name, const Points& p) {
  double best = INFINITY;
  Precision r;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    r = check_precision(p, {});
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("%-44s %9zu points  %8.3f s  smallest distance %.6g\n", name, p.x.size(), best,
              r.smallest_distance);
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (n < 2) {
    std::fprintf(stderr, "usage: bench_precision [NPOINTS of at least 2]\n");
    return 2;
  }
  const double side = 10.0 * std::sqrt(static_cast<double>(n));
  Lcg rng;
  Points p;
  auto fill = [&](auto at) {
    p = Points{};
    for (long i = 0; i < n; ++i) {
      const auto [x, y] = at(i);
      p.x.push_back(x);
      p.y.push_back(y);
      p.value.push_back(0);
      p.fid.push_back(i);
    }
  };
  fill([&](long) { return std::pair{rng.next() * side, rng.next() * side}; });
  time_layout("random in a square", p);
  fill([&](long i) {
    return i + 1 == n ? std::pair{1e7, 0.0} : std::pair{0.0, static_cast<double>(i) * 0.5};
  });
  time_layout("one transect across the axis of larger spread", p);
  const long w = static_cast<long>(std::sqrt(static_cast<double>(n)));
  fill([&](long i) { return std::pair{static_cast<double>(i % w), static_cast<double>(i / w)}; });
  time_layout("a lattice (every point's neighbours tied)", p);
  return 0;
}
