#include "runs/engine.h"

#ifdef __linux__
#include <sched.h>
#else
#include <thread>
#endif

namespace dk {

int usable_cpus() {
#ifdef __linux__
  // The CPUs this process may run on, which taskset and cgroups narrow.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
#else
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
#endif
}

int Engine::thread_count() const { return threads > 0 ? threads : usable_cpus(); }

}  // namespace dk
