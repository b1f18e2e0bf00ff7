// Every finite float ANGLE through the angle set-up twice: in x87 long
// double with the C library's cosl and sinl, and in SoftExt with its own
// cosine and sine. Reports every ANGLE whose COSA, SINA or failure differ,
// and the hardest cases met: the values nearest a float midpoint, the
// largest angles that pass, the first that fail.
//
//   angle_exhaustive [THREADS [FIRST LAST]]   FIRST, LAST: bit patterns (hex)
//
// x86-64 only; run by hand (minutes on a few cores).
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "base/soft_ext_trig.h"
#include "base/soft_ext_x87.h"

#ifndef DRIFTKRIG_HAVE_X87
#error "needs the x87 long double"
#endif

namespace {

using dk::SoftExt;

constexpr float kDegToRad = 0.017453292f;
constexpr long double kLimit = 9223372036854775808.0L;  // 2^63

// What the set-up leaves: COSA and SINA, or the function that failed.
struct Outcome {
  int fail = 0;  // 0 none, 1 cos, 2 sin
  std::uint32_t cosa = 0, sina = 0;
  long double cos64 = 0, sin64 = 0;  // x87 only: the values before storing
  bool operator==(const Outcome& o) const {
    return fail == o.fail && cosa == o.cosa && sina == o.sina;
  }
};

Outcome x87(float angle) {
  Outcome r;
  const long double p = static_cast<long double>(angle) * static_cast<long double>(kDegToRad);
  if (!(std::fabs(p) < kLimit)) return r.fail = 1, r;
  r.cos64 = cosl(p);
  r.cosa = std::bit_cast<std::uint32_t>(static_cast<float>(r.cos64));
  const float a = static_cast<float>(p);
  if (!(std::fabs(static_cast<long double>(a)) < kLimit)) return r.fail = 2, r;
  r.sin64 = sinl(static_cast<long double>(a));
  r.sina = std::bit_cast<std::uint32_t>(static_cast<float>(r.sin64));
  return r;
}

Outcome soft(float angle) {
  Outcome r;
  const SoftExt limit(9223372036854775808.0);
  const SoftExt p = SoftExt(angle) * SoftExt(kDegToRad);
  if (!(dk::fabs_soft(p) < limit)) return r.fail = 1, r;
  r.cosa = std::bit_cast<std::uint32_t>(dk::to_float_soft(dk::cos_soft(p)));
  const float a = dk::to_float_soft(p);
  if (!(dk::fabs_soft(SoftExt(a)) < limit)) return r.fail = 2, r;
  r.sina = std::bit_cast<std::uint32_t>(dk::to_float_soft(dk::sin_soft(SoftExt(a))));
  return r;
}

// Distance of v from the nearest midpoint between floats, in units of v's
// last (64th) bit: at most 1 means one unit of error in cosl or sinl could
// change the float.
double midpoint_margin(long double v) {
  const float f = static_cast<float>(v);
  if (v == 0 || !std::isfinite(f)) return 1e30;
  const long double lo = std::nextafter(f, -INFINITY), hi = std::nextafter(f, INFINITY);
  const long double d = std::min(std::fabs(v - (f + lo) / 2), std::fabs(v - (f + hi) / 2));
  int e;
  std::frexp(v, &e);  // |v| in [2^(e-1), 2^e)
  return static_cast<double>(std::ldexp(d, 64 - e));
}

struct Hard {
  double margin;
  std::uint32_t bits;
};

struct Findings {
  std::vector<std::uint32_t> differ;
  std::vector<Hard> cos_hard, sin_hard;  // the smallest margins
  std::uint32_t largest_pass = 0, smallest_cos_fail = 0xffffffff, smallest_sin_fail = 0xffffffff;
  std::uint64_t checked = 0, cos_fails = 0, sin_fails = 0;
};

void keep(std::vector<Hard>& v, Hard h, std::size_t n) {
  if (v.size() == n && h.margin >= v.back().margin) return;
  v.insert(std::upper_bound(v.begin(), v.end(), h,
                            [](const Hard& a, const Hard& b) { return a.margin < b.margin; }),
           h);
  if (v.size() > n) v.pop_back();
}

void scan(std::uint64_t first, std::uint64_t last, Findings& f) {
  for (std::uint64_t b = first; b <= last; ++b) {
    const std::uint32_t bits = static_cast<std::uint32_t>(b);
    const float angle = std::bit_cast<float>(bits);
    if (!std::isfinite(angle)) continue;
    ++f.checked;
    const Outcome x = x87(angle), s = soft(angle);
    if (!(x == s)) f.differ.push_back(bits);
    const std::uint32_t mag = bits & 0x7fffffff;
    if (x.fail == 1) {
      ++f.cos_fails;
      f.smallest_cos_fail = std::min(f.smallest_cos_fail, mag);
      continue;
    }
    keep(f.cos_hard, {midpoint_margin(x.cos64), bits}, 24);
    if (x.fail == 2) {
      ++f.sin_fails;
      f.smallest_sin_fail = std::min(f.smallest_sin_fail, mag);
      continue;
    }
    keep(f.sin_hard, {midpoint_margin(x.sin64), bits}, 24);
    f.largest_pass = std::max(f.largest_pass, mag);
  }
}

void print_case(const char* what, std::uint32_t bits) {
  const float angle = std::bit_cast<float>(bits);
  const Outcome x = x87(angle), s = soft(angle);
  std::printf("  %-10s ANGLE 0x%08" PRIx32 " (%.9g): x87 fail %d COSA 0x%08" PRIx32
              " SINA 0x%08" PRIx32 " | soft fail %d COSA 0x%08" PRIx32 " SINA 0x%08" PRIx32 "\n",
              what, bits, static_cast<double>(angle), x.fail, x.cosa, x.sina, s.fail, s.cosa,
              s.sina);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads =
      argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
  const std::uint64_t first = argc > 3 ? std::strtoull(argv[2], nullptr, 16) : 0;
  const std::uint64_t last = argc > 3 ? std::strtoull(argv[3], nullptr, 16) : 0xffffffffu;
  constexpr std::uint64_t kChunk = 1 << 20;
  std::atomic<std::uint64_t> next{first};
  std::vector<Findings> found(threads);
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (;;) {
        const std::uint64_t a = next.fetch_add(kChunk);
        if (a > last) return;
        scan(a, std::min(last, a + kChunk - 1), found[t]);
      }
    });
  for (auto& th : pool) th.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  Findings all;
  for (const Findings& f : found) {
    all.differ.insert(all.differ.end(), f.differ.begin(), f.differ.end());
    for (const Hard& h : f.cos_hard) keep(all.cos_hard, h, 24);
    for (const Hard& h : f.sin_hard) keep(all.sin_hard, h, 24);
    all.largest_pass = std::max(all.largest_pass, f.largest_pass);
    all.smallest_cos_fail = std::min(all.smallest_cos_fail, f.smallest_cos_fail);
    all.smallest_sin_fail = std::min(all.smallest_sin_fail, f.smallest_sin_fail);
    all.checked += f.checked;
    all.cos_fails += f.cos_fails;
    all.sin_fails += f.sin_fails;
  }
  std::sort(all.differ.begin(), all.differ.end());
  std::printf("patterns 0x%08" PRIx64 "..0x%08" PRIx64 ": %" PRIu64 " finite ANGLEs, %" PRIu64
              " fail in cos, %" PRIu64 " in sin; %u threads, %.1f s\n",
              first, last, all.checked, all.cos_fails, all.sin_fails, threads, secs);
  std::printf("differences: %zu\n", all.differ.size());
  for (std::size_t i = 0; i < all.differ.size() && i < 200; ++i)
    print_case("differ", all.differ[i]);
  std::printf("cosine values nearest a float midpoint (distance in units of the 64th bit):\n");
  for (const Hard& h : all.cos_hard) {
    std::printf("  %.3e", h.margin);
    print_case("cos", h.bits);
  }
  std::printf("sine values nearest a float midpoint (distance in units of the 64th bit):\n");
  for (const Hard& h : all.sin_hard) {
    std::printf("  %.3e", h.margin);
    print_case("sin", h.bits);
  }
  print_case("largest", all.largest_pass);
  if (all.smallest_sin_fail != 0xffffffff) print_case("sin fails", all.smallest_sin_fail);
  if (all.smallest_cos_fail != 0xffffffff) print_case("cos fails", all.smallest_cos_fail);
  return all.differ.empty() ? 0 : 1;
}
