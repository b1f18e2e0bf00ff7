// How the runs estimate their target points. The fast engine (data index,
// every CPU the process may use) writes exactly the bytes of the plain one
// (full scan, one thread), which stays as the reference that tests and
// benchmarks compare against; users always get the fast one.
#pragma once

#include <cstdint>

namespace dk {

struct Engine {
  bool plain = false;
  int threads = 0;  // 0: every CPU the process may run on
  // Test harnesses only (the fuzzer): a run with more target points than
  // this (0: no limit) stops at once with PointBudgetExceeded, not a report.
  std::int64_t max_points = 0;

  // Threads of the fast engine.
  int thread_count() const;
};

struct PointBudgetExceeded {};

// CPUs in this process's affinity mask (at least 1).
int usable_cpus();

}  // namespace dk
