// Timings of driftkrig-variogram's pair computation and fit.
//
//   bench_variogram [NDATA [THREADS...]]
//
// NDATA points (default 100000) at random in a square of side sqrt(100 NDATA)
// (one datum per 100 square units, as gen_deck), values an undulation along
// 30 degrees, scaled with the square, plus noise; the default lags (cutoff a third of the diagonal,
// 15 lags) and directions. Each thread count (default 1 2 4 8 and every CPU)
// is timed best of three, and its sums are checked to be those of one
// thread to the bit. Above 100000 data, the pairs of the default's subset. Peak memory is the
// process's.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runs/engine_settings.h"
#include "variogram/experimental.h"
#include "variogram/model_fit.h"

using namespace dk::variogram;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool same(const Experimental& a, const Experimental& b) {
  auto eq = [](const DirectionalVariogram& x, const DirectionalVariogram& y) {
    return std::memcmp(x.lags.data(), y.lags.data(), x.lags.size() * sizeof(Lag)) == 0;
  };
  if (!eq(a.all, b.all)) return false;
  for (std::size_t d = 0; d < a.directions.size(); ++d)
    if (!eq(a.directions[d], b.directions[d])) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 2, 4, 8, dk::usable_cpus()};
  if (n < 2) {
    std::fprintf(stderr, "usage: bench_variogram [NDATA [THREADS...]]\n");
    return 2;
  }
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> noise(0, 0.5);
  const double side = std::sqrt(100.0 * n);
  Sample s;
  for (int i = 0; i < n; ++i) {
    const double x = side * u(gen), y = side * u(gen);
    const double along = x * std::cos(0.5236) + y * std::sin(0.5236);
    const double across = -x * std::sin(0.5236) + y * std::cos(0.5236);
    s.x.push_back(x);
    s.y.push_back(y);
    s.z.push_back(std::sin(along / (side / 12)) + 0.5 * std::sin(across / (side / 30)) +
                  noise(gen));
  }
  const LagPlan plan = plan_lags(s, {}, {});
  const DirectionSet dirs{{0, 45, 90, 135}, kDefaultTolerance};
  std::printf("%d data, cutoff %.1f (%d lags), %d CPUs usable\n", n, plan.cutoff, plan.lags,
              dk::usable_cpus());

  Experimental first;
  double t1 = 0;
  std::printf("threads   seconds  pairs/s/thread  speed-up  same sums\n");
  for (std::size_t c = 0; c < counts.size(); ++c) {
    double best = 1e300;
    Experimental e;
    for (int rep = 0; rep < 3; ++rep) {
      const auto t0 = std::chrono::steady_clock::now();
      e = compute_experimental(s, plan, dirs, {false, counts[c]});
      best = std::min(best, seconds_since(t0));
    }
    if (c == 0) {
      first = e;
      t1 = best;
    }
    const double pairs = static_cast<double>(e.all.pairs() + e.zero_pairs);
    std::printf("%7d %9.3f %15.3g %9.2f  %s\n", counts[c], best, pairs / best / counts[c],
                t1 / best, same(first, e) ? "yes" : "NO");
  }
  const double used = static_cast<double>(first.data_used);
  std::printf("pairs within the cutoff: %lld of %.0f (the pairs of %zu of the %d data%s)\n",
              static_cast<long long>(first.all.pairs()), 0.5 * used * (used - 1.0), first.data_used,
              n, first.data_used < first.data ? ", the default's subset" : "");

  const auto t0 = std::chrono::steady_clock::now();
  std::vector<const DirectionalVariogram*> d;
  for (const DirectionalVariogram& v : first.directions) d.push_back(&v);
  double var = 0;
  for (double z : s.z) var += z * z / n;
  const FitResult f = fit_variogram(fit_points({&first.all}), fit_points(d),
                                    {false, plan.cutoff, var, dirs.angles});
  std::printf("fit: %.3f s, %d starts; NUGGET %.3g SILL %.3g RANGE %.4g ANGLE %.3g RATIO %.3g\n",
              seconds_since(t0), f.starts, f.model.NUGGET, f.model.SILL, f.model.RANGE,
              f.model.ANGLE, f.model.RATIO);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak memory: %.1f MB (the data themselves: %.1f MB)\n", ru.ru_maxrss / 1024.0,
              3.0 * 8 * n / 1048576.0);
  return 0;
}
