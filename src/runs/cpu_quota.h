// The CPUs a process may use: its affinity mask, and the CPU time its cgroup
// (version 2) allows per period, which a container's --cpus sets while the
// mask still shows every CPU of the machine.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#ifdef __linux__
#include <sched.h>
#endif

namespace dk {

#ifdef __linux__
// The CPUs in the affinity mask that `get` fills, asked with a mask of
// growing size for as long as it answers EINVAL (more CPUs than the size
// holds: beyond 1024 the fixed cpu_set_t is too small). `get` has the shape
// of sched_getaffinity(0, size, set). 1 when it fails otherwise.
int affinity_cpus(const std::function<int(std::size_t, cpu_set_t*)>& get);
#endif

// The whole CPUs that a cpu.max text ("QUOTA PERIOD" or "max PERIOD", in
// microseconds) allows: QUOTA / PERIOD rounded up, at least 1; nothing for
// "max" or a text of any other form.
std::optional<int> cpus_of_cpu_max(std::string_view text);

// The process's cgroup-v2 path from the text of /proc/self/cgroup (the line
// "0::PATH"); nothing when it has none.
std::optional<std::string> cgroup_v2_path(std::string_view proc_self_cgroup);

// Where the cgroup-v2 hierarchy is mounted, from the text of
// /proc/self/mountinfo; nothing when it is not.
std::optional<std::string> cgroup_v2_mount(std::string_view mountinfo);

// The fewest whole CPUs that the cpu.max of the process's cgroup or of any
// cgroup above it allows; nothing when none sets a quota or they cannot be
// read.
std::optional<int> cgroup_cpu_limit();

}  // namespace dk
