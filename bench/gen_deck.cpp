// Deterministic deck generator for examples and benchmarks.
//
//   gen_deck cv   NDATA [SEED [RADIUS]]
//   gen_deck grid NDATA NROW NCOL [SEED [RADIUS]]
//
// Data lie at random in a square whose side grows with sqrt(NDATA), so the
// density stays fixed: about 30 data within the search radius (by default
// 30.9, about one datum per 100 square units; a RADIUS given shrinks or
// widens the square to keep the 30). The values are a linear trend plus an
// anisotropic undulation along 30 degrees plus noise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Lcg {
  std::uint64_t s;
  double next() {  // uniform in [0, 1)
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
  }
};

int usage() {
  std::fprintf(
      stderr,
      "usage: gen_deck cv NDATA [SEED [RADIUS]] | gen_deck grid NDATA NROW NCOL [SEED [RADIUS]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const bool grid = std::strcmp(argv[1], "grid") == 0;
  if (!grid && std::strcmp(argv[1], "cv") != 0) return usage();
  const long ndata = std::atol(argv[2]);
  long nrow = 0, ncol = 0;
  int next = 3;
  if (grid) {
    if (argc < 5) return usage();
    nrow = std::atol(argv[3]);
    ncol = std::atol(argv[4]);
    next = 5;
  }
  Lcg rng{argc > next ? std::strtoull(argv[next], nullptr, 10) : 12345u};

  // Radius holding about 30 data at one datum per 100 square units:
  // pi r^2 / 100 = 30.
  const double unit_radius = std::sqrt(30.0 * 100.0 / 3.141592653589793);
  const double radius = argc > next + 1 ? std::atof(argv[next + 1]) : unit_radius;
  if (!(radius > 0)) return usage();
  const double side =
      10.0 * std::sqrt(static_cast<double>(ndata > 0 ? ndata : 1)) * (radius / unit_radius);
  std::printf("%d\n", grid ? 2 : 1);
  std::printf("0.1 3.0 %.1f 30.0 2.0\n", 2.0 * radius);
  std::printf("16 %.1f\n", radius);
  std::printf("1\n");
  if (grid) {
    const double dx = side / static_cast<double>(ncol);
    const double dy = side / static_cast<double>(nrow);
    std::printf("%ld %ld %.4f %.4f %.6f %.6f\n", nrow, ncol, side, side, dy, dx);
  }
  const double ca = std::cos(30.0 * 3.141592653589793 / 180.0);
  const double sa = std::sin(30.0 * 3.141592653589793 / 180.0);
  for (long i = 0; i < ndata; ++i) {
    const double x = rng.next() * side;
    const double y = rng.next() * side;
    const double along = ca * x + sa * y;
    const double across = -sa * x + ca * y;
    const double v = 20.0 + 0.02 * x - 0.01 * y +
                     3.0 * std::sin(along / 40.0) * std::cos(across / 15.0) + (rng.next() - 0.5);
    std::printf("%.3f %.3f %.3f\n", v, y, x);
  }
  return 0;
}
