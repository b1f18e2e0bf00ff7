// How the runs estimate their target points. The fast engine (data index,
// every CPU the process may use) writes exactly the bytes of the plain one
// (full scan, one thread), which stays as the reference that tests and
// benchmarks compare against; users always get the fast one.
#pragma once

#include <chrono>

namespace dk {

struct EngineSettings {
  bool plain = false;
  int threads = 0;  // 0: every CPU the process may run on
  // A run that lasts longer than this shows its progress on standard error,
  // where that is a terminal. Tests shorten it; the program keeps this.
  std::chrono::milliseconds progress_after{2000};

  // Threads of the fast engine.
  int thread_count() const;
};

// CPUs this process may use (at least 1): its affinity mask, narrowed by
// the CPU quota of its cgroup.
int usable_cpus();

}  // namespace dk
