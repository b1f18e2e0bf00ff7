// The CPUs the fast engine counts: the affinity mask at any size, and the
// cgroup's CPU quota read from the kernel's texts.
#include <gtest/gtest.h>

#include <cerrno>

#include "runs/cpu_quota.h"

namespace dk {
namespace {

TEST(CpuQuota, AffinityMaskOfAnySize) {
  // A kernel with 1500 CPUs refuses masks too small for them with EINVAL.
  int calls = 0;
  const int n = affinity_cpus([&](std::size_t size, cpu_set_t* set) {
    ++calls;
    if (size * 8 < 1500) {
      errno = EINVAL;
      return -1;
    }
    for (int cpu = 0; cpu < 1500; cpu += 2) CPU_SET_S(cpu, size, set);
    return 0;
  });
  EXPECT_EQ(n, 750);
  EXPECT_EQ(calls, 2);

  EXPECT_EQ(affinity_cpus([](std::size_t, cpu_set_t*) {
              errno = EPERM;
              return -1;
            }),
            1);
  EXPECT_EQ(affinity_cpus([](std::size_t, cpu_set_t*) { return 0; }), 1);  // an empty mask
}

TEST(CpuQuota, CpuMaxText) {
  const struct {
    const char* text;
    std::optional<int> cpus;
  } cases[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},  // one and a half CPUs: two threads share the time
      {"50000 100000\n", 1},
      {"1 100000", 1},
      {"400000 100000", 4},
      {"100000000000 1000", 1 << 22},  // capped, not wrapped
      {"", std::nullopt},
      {"max", std::nullopt},
      {"0 100000", std::nullopt},
      {"-5 100000", std::nullopt},
      {"100000 0", std::nullopt},
      {"abc 100000", std::nullopt},
      {"100000 10x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cpus_of_cpu_max(c.text), c.cpus) << '"' << c.text << '"';
}

TEST(CpuQuota, ProcSelfCgroup) {
  EXPECT_EQ(cgroup_v2_path("0::/user.slice/user-1000.slice/session-2.scope\n"),
            "/user.slice/user-1000.slice/session-2.scope");
  EXPECT_EQ(cgroup_v2_path("0::/\n"), "/");
  // Hybrid hierarchy: the version-1 lines first, the unified one last.
  EXPECT_EQ(cgroup_v2_path("9:name=systemd:/\n4:memory:/job/7\n1:cpu:/\n0::/job/7\n"), "/job/7");
  EXPECT_EQ(cgroup_v2_path("4:memory:/job/7\n1:cpu,cpuacct:/\n"), std::nullopt);  // version 1 only
  EXPECT_EQ(cgroup_v2_path("10::/x\n"), std::nullopt);
  EXPECT_EQ(cgroup_v2_path(""), std::nullopt);
}

TEST(CpuQuota, CgroupMount) {
  EXPECT_EQ(cgroup_v2_mount("22 27 0:21 / /proc rw,nosuid shared:13 - proc proc rw\n"
                            "26 22 0:23 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 "
                            "rw,nsdelegate\n"),
            "/sys/fs/cgroup");
  EXPECT_EQ(cgroup_v2_mount("30 25 0:26 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
                            "31 25 0:27 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"),
            "/sys/fs/cgroup/unified");
  EXPECT_EQ(cgroup_v2_mount("31 25 0:27 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"),
            std::nullopt);
  // A subtree mounted elsewhere does not map the process's path.
  EXPECT_EQ(cgroup_v2_mount("40 25 0:26 /job /mnt/cg rw - cgroup2 cgroup2 rw\n"), std::nullopt);
}

}  // namespace
}  // namespace dk
