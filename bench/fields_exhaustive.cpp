// Every float bit pattern through the grid node's fixed-size fields
// (put_E15_4, put_grid_float16) against the general ones they stand in for
// (put_E at 15.4 from the float's own expansion, put_grid_float
// right-aligned in 16 columns). Prints the first differences and a count.
//
//   fields_exhaustive [THREADS]
//
// Run by hand (a few minutes on a few cores).
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "report/fields.h"

namespace {

std::atomic<std::uint64_t> g_bad{0};
std::mutex g_print;

bool same(float v) {
  const dk::PrintedFloat printed = v;
  char e[16], ew[16];
  dk::put_E15_4(e, printed);
  dk::put_E(ew, v, 15, 4);
  if (std::memcmp(e, ew, 15) != 0) return false;
  char g[16], gw[32];
  dk::put_grid_float16(g, printed);
  std::memset(gw, ' ', sizeof gw);
  char t[dk::kGridFloatMax];
  const int len = static_cast<int>(dk::put_grid_float(t, v) - t);
  if (len > 16) return false;
  std::memcpy(gw + 16 - len, t, static_cast<std::size_t>(len));
  return std::memcmp(g, gw, 16) == 0;
}

void run(std::uint64_t first, std::uint64_t last) {
  for (std::uint64_t b = first; b < last; ++b) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
    if (same(v)) continue;
    if (g_bad.fetch_add(1) < 20) {
      const std::lock_guard<std::mutex> lock(g_print);
      std::printf("differs: %08" PRIx64 " (%a)\n", b, static_cast<double>(v));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 4;
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back(run, kAll * t / threads, kAll * (t + 1) / threads);
  for (auto& th : pool) th.join();
  std::printf("%" PRIu64 " of %" PRIu64 " bit patterns differ\n", g_bad.load(), kAll);
  return g_bad.load() == 0 ? 0 : 1;
}
