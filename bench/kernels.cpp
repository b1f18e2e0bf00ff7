// Microbenchmarks of the per-point kernels: neighbour search (full scan and
// data index), KSYS with SOLVE, SOLVE alone, the estimate, and the number
// formatting of a grid node's report line and GRID.OUT record.
//
// The data are laid out as gen_deck lays them: about one datum per 100
// square units, a radius that holds about 30 data, NCLOSE 16, RATIO 2 at
// 30 degrees.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "deck/readers.h"
#include "kriging/ksys.h"
#include "kriging/solve.h"
#include "model/data_index.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "base/fd_sink.h"
#include "report/fields.h"
#include "report/layouts.h"
#include "report/report.h"
#include "base/sink.h"

namespace {

struct Field {
  dk::DataSet data;
  dk::Variogram vg;
  dk::Extent extent;
  dk::SearchParams sp;
  std::vector<dk::Point> targets;  // random points inside the data's square
};

// ndata data; NCLOSE and ISTAT as given, NMIN (and NCLOSE above it) as the
// parameter reader derives them.
Field make_field(std::int32_t ndata, std::int32_t nclose, std::int32_t istat) {
  Field f;
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double side = 10.0 * std::sqrt(static_cast<double>(ndata));
  const double radius = std::sqrt(30.0 * 100.0 / 3.141592653589793);
  f.data.NDATA = ndata;
  for (std::int32_t i = 0; i < ndata; ++i) {
    const double x = u(rng) * side, y = u(rng) * side;
    f.data.X.push_back(static_cast<float>(x));
    f.data.Y.push_back(static_cast<float>(y));
    f.data.VALUE.push_back(static_cast<float>(20 + 0.02 * x - 0.01 * y + u(rng)));
    f.extent.XMAX = std::max(f.extent.XMAX, f.data.X.back());
    f.extent.YMAX = std::max(f.extent.YMAX, f.data.Y.back());
  }
  f.vg =
      dk::angle_setup(dk::VariogramRecord{0.1f, 3.0f, static_cast<float>(2 * radius), 30.0f, 2.0f});
  f.sp.NCLOSE = nclose;
  f.sp.ISTAT = istat;
  dk::derive_nmin(f.sp);
  // Wide enough that the list fills up for the larger NCLOSE as well.
  f.sp.RADIUS = static_cast<float>(nclose > 16 ? 1.5 * radius : radius);
  for (int k = 0; k < 1024; ++k)
    f.targets.push_back({static_cast<float>(u(rng) * side), static_cast<float>(u(rng) * side)});
  return f;
}

void BM_SearchFullScan(benchmark::State& state) {
  const Field f = make_field(static_cast<std::int32_t>(state.range(0)), 16, 1);
  dk::NeighbourList list;
  std::size_t t = 0;
  for (auto _ : state) {
    dk::search(f.data, f.vg, f.sp, f.targets[t++ % f.targets.size()], dk::kNoExclusion, list);
    benchmark::DoNotOptimize(list.NFOUND);
  }
}
BENCHMARK(BM_SearchFullScan)->Arg(500)->Arg(100000);

void BM_SearchDataIndex(benchmark::State& state) {
  const Field f = make_field(static_cast<std::int32_t>(state.range(0)), 16, 1);
  const dk::DataIndex index(f.data, f.vg, f.sp.RADIUS);
  dk::NeighbourList list;
  dk::SearchScratch scratch;
  std::size_t t = 0;
  for (auto _ : state) {
    index.search(f.data, f.vg, f.sp, f.targets[t++ % f.targets.size()], dk::kNoExclusion, list,
                 scratch);
    benchmark::DoNotOptimize(list.NFOUND);
  }
}
BENCHMARK(BM_SearchDataIndex)->Arg(500)->Arg(100000);

// Neighbour lists for a ring of targets, ready for KSYS.
struct Lists {
  Field f;
  std::vector<dk::NeighbourList> lists;
  std::vector<dk::Point> targets;
};

Lists make_lists(std::int32_t nclose, std::int32_t istat) {
  Lists l{make_field(500, nclose, istat), {}, {}};
  for (const dk::Point p : l.f.targets) {
    dk::NeighbourList list;
    dk::search(l.f.data, l.f.vg, l.f.sp, p, dk::kNoExclusion, list);
    if (list.NFOUND == nclose) {  // full lists only: N is NCLOSE + NDRIFT
      l.lists.push_back(list);
      l.targets.push_back(p);
    }
  }
  return l;
}

// Arguments: NCLOSE, ISTAT. 16 and 1 give N = 19, 30 and 2 N = 36, 30 and 3 N = 40.
void BM_Ksys(benchmark::State& state) {
  const Lists l = make_lists(static_cast<std::int32_t>(state.range(0)),
                             static_cast<std::int32_t>(state.range(1)));
  dk::KrigingSystem sys;
  dk::KrigingSolution sol;
  std::size_t t = 0;
  for (auto _ : state) {
    const std::size_t k = t++ % l.lists.size();
    benchmark::DoNotOptimize(
        dk::KSYS(sys, l.f.data, l.f.vg, l.f.extent, l.lists[k], l.targets[k], l.f.sp.ISTAT, sol));
    benchmark::ClobberMemory();
  }
  state.counters["N"] = static_cast<double>(l.lists[0].NFOUND + sol.NDRIFT);
}
BENCHMARK(BM_Ksys)->Args({16, 1})->Args({30, 3});

void BM_Solve(benchmark::State& state) {
  const Lists l = make_lists(static_cast<std::int32_t>(state.range(0)),
                             static_cast<std::int32_t>(state.range(1)));
  // The systems as KSYS leaves them, solved again and again; a few of them,
  // so that they stay in the cache as a system just built by KSYS would.
  std::vector<dk::KrigingSystem> systems(std::min<std::size_t>(l.lists.size(), 8));
  dk::KrigingSolution sol;
  for (std::size_t k = 0; k < systems.size(); ++k)
    dk::KSYS(systems[k], l.f.data, l.f.vg, l.f.extent, l.lists[k], l.targets[k], l.f.sp.ISTAT, sol);
  const std::int32_t n = l.lists[0].NFOUND + sol.NDRIFT;
  dk::Solver ws;
  std::size_t t = 0;
  for (auto _ : state) {
    dk::KrigingSystem& s = systems[t++ % systems.size()];
    benchmark::DoNotOptimize(dk::SOLVE(ws, s.A(), s.rhs.data(), sol.W.data(), n));
    benchmark::ClobberMemory();
  }
  state.counters["N"] = n;
}
BENCHMARK(BM_Solve)->Args({16, 1})->Args({30, 2})->Args({30, 3});

void BM_Estimate(benchmark::State& state) {
  const Lists l = make_lists(16, 1);
  std::vector<dk::KrigingSolution> sols(l.lists.size());
  dk::KrigingSystem sys;
  for (std::size_t k = 0; k < l.lists.size(); ++k)
    dk::KSYS(sys, l.f.data, l.f.vg, l.f.extent, l.lists[k], l.targets[k], l.f.sp.ISTAT, sols[k]);
  std::size_t t = 0;
  for (auto _ : state) {
    const std::size_t k = t++ % l.lists.size();
    benchmark::DoNotOptimize(dk::estimate(sols[k], l.lists[k], l.f.data, l.f.vg));
  }
}
BENCHMARK(BM_Estimate);

// Values like those of a grid run's columns.
std::vector<float> sample_values() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> v;
  for (int k = 0; k < 1024; ++k) {
    v.push_back(u(rng) * 250.0f);        // coordinates
    v.push_back(18.0f + 6.0f * u(rng));  // estimates
    v.push_back(0.2f + u(rng));          // variances
  }
  return v;
}

void BM_PutE(benchmark::State& state) {
  const std::vector<float> v = sample_values();
  char buf[32];
  std::size_t t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dk::put_E(buf, v[t++ % v.size()], 15, 4));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutE);

void BM_PutGridFloat(benchmark::State& state) {
  const std::vector<float> v = sample_values();
  char buf[dk::kGridFloatMax];
  std::size_t t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dk::put_grid_float(buf, v[t++ % v.size()]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutGridFloat);

// One estimated node's output: the report line and the GRID.OUT record.
void BM_GridNodeText(benchmark::State& state) {
  const std::vector<float> v = sample_values();
  dk::StringSink sink;
  dk::Report report = dk::Report::continuing(sink);
  std::string grid;
  std::size_t t = 0;
  std::int32_t row = 1, col = 1;
  for (auto _ : state) {
    if (sink.text.size() > (1u << 20)) {
      sink.text.clear();
      grid.clear();
    }
    const std::size_t k = (t++ * 4) % (v.size() - 4);
    // Each value's digits once for both texts, as the grid run does.
    const dk::PrintedFloat y = v[k], x = v[k + 1], e = v[k + 2], var = v[k + 3];
    dk::write_grid_node(report, grid, row, col, y, x, e, var);
    if (++col > 1000) {
      col = 1;
      ++row;
    }
  }
  benchmark::DoNotOptimize(grid.data());
}
BENCHMARK(BM_GridNodeText);

// Standard output's path for report lines: 81-byte writes into the sink,
// which passes them on in 64 KiB blocks (here to /dev/null).
void BM_FdSinkLines(benchmark::State& state) {
  const int fd = ::open("/dev/null", O_WRONLY);
  std::string line(81, 'x');
  {
    dk::FdSink sink(fd);
    for (auto _ : state) sink.write(line);
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 81);
}
BENCHMARK(BM_FdSinkLines);

}  // namespace

BENCHMARK_MAIN();
