#include "runs/engine_settings.h"

#ifdef __linux__
#include <sched.h>

#include "runs/cpu_quota.h"
#else
#include <thread>
#endif

namespace dk {

int usable_cpus() {
#ifdef __linux__
  // The CPUs this process may run on, which taskset and cpusets narrow,
  // and no more than its cgroup's CPU quota buys time for.
  const int mask = affinity_cpus(
      [](std::size_t size, cpu_set_t* set) { return sched_getaffinity(0, size, set); });
  const std::optional<int> quota = cgroup_cpu_limit();
  return quota && *quota < mask ? *quota : mask;
#else
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
#endif
}

int EngineSettings::thread_count() const { return threads > 0 ? threads : usable_cpus(); }

}  // namespace dk
