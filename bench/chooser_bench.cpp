// Timings of the model chooser, as driftkrig-deck runs it by default.
//
//   bench_chooser [NDATA...]
//
// NDATA points (default 10^4, 10^5, 10^6) as gen_deck lays them out: at
// random in a square of side sqrt(100 NDATA), values a linear trend plus an
// anisotropic undulation along 30 degrees plus noise. For each: the whole
// choice (fits of every drift order, every candidate's search and
// cross-validation) on every CPU, its wall time, the data cross-validated,
// the candidate kept; peak memory is the process's.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "variogram/choice_report.h"
#include "variogram/chooser.h"

using namespace dk::variogram;

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000, 1000000};
  for (long n : sizes) {
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.3);
    const double side = std::sqrt(100.0 * static_cast<double>(n));
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    dk::DataSet d;
    for (long i = 0; i < n; ++i) {
      const double x = side * u(gen), y = side * u(gen);
      const double along = c * x + s * y, across = -s * x + c * y;
      const double v =
          0.02 * x + 0.01 * y + 2 * std::sin(along / 40) * std::cos(across / 15) + noise(gen);
      d.X.push_back(static_cast<float>(x));
      d.Y.push_back(static_cast<float>(y));
      d.VALUE.push_back(static_cast<float>(v));
    }
    d.NDATA = static_cast<std::int32_t>(n);
    const auto t0 = std::chrono::steady_clock::now();
    const ModelChoice m = choose_model(d, {});
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf(
        "%8ld data: %7.2f s, %zu candidates, %d cross-validated (every %lld), fits on %lld; "
        "peak %ld MB\n  %s\n",
        n, t, m.comparison.candidates.size(), m.comparison.targets,
        static_cast<long long>(m.comparison.step), static_cast<long long>(m.fit_data),
        ru.ru_maxrss / 1024, m.why.c_str());
    if (const char* t = std::getenv("BENCH_TABLE"); t && *t == '1')
      std::fputs(choice_text(m).c_str(), stdout);
    std::fflush(stdout);
  }
}
