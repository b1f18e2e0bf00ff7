// SoftExt against the x87 long double on the operations the program uses,
// over millions of random and adversarial operands (see
// tests/base/soft_ext_cases.h; the unit test runs a few thousand).
//
//   soft_ext_diff [PAIRS [THREADS]]   default 10^7 pairs, all CPUs
//
// x86-64 only; run by hand. Exit status 1 when some operation differs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "base/soft_ext_cases.h"

#ifndef DRIFTKRIG_HAVE_X87
#error "needs the x87 long double"
#endif

int main(int argc, char** argv) {
  const long long pairs = argc > 1 ? std::atoll(argv[1]) : 10000000;
  const unsigned threads =
      argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
  std::atomic<long long> differ{0}, trig{0};
  std::mutex out;
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      dk::ext_cases::Operands gen(1000 + t);
      const long long n = pairs / threads + (t < pairs % threads ? 1 : 0);
      for (long long i = 0; i < n; ++i) {
        const long double a = gen.one();
        const long double b = gen.partner(a);
        std::string what = dk::ext_cases::first_difference(a, b);
        if (what.empty() && std::fabs(a) < 9223372036854775808.0L) {
          ++trig;
          what = dk::ext_cases::trig_difference(a);
        }
        if (!what.empty() && differ++ < 20) {
          std::lock_guard<std::mutex> lock(out);
          std::cout << std::hexfloat << what << ": a = " << a << ", b = " << b << "\n";
        }
      }
    });
  for (auto& th : pool) th.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "%lld operand pairs (%lld also through cos and sin), %u threads, %.1f s: %lld differ\n",
      pairs, trig.load(), threads, secs, differ.load());
  return differ ? 1 : 0;
}
