#include "runs/engine.h"

#include <sched.h>

namespace dk {

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

int Engine::thread_count() const { return threads > 0 ? threads : usable_cpus(); }

}  // namespace dk
