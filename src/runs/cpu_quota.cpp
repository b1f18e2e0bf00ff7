/*
 * Finds how many whole CPUs the cgroup-v2 quotas leave the process and, on Linux, how many its
 * affinity mask holds. cgroup_cpu_limit reads two files under /proc, joins the mount point to the
 * process's cgroup path, and takes the smallest limit on the way up to the root. The parsers work
 * on plain text and the mask reader on a passed-in function, so both run without the real system.
 * Unreadable or unexpected text counts as no limit.
 */
#include "runs/cpu_quota.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace dk {
namespace {

std::optional<long long> whole_number(std::string_view text) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "12x", an empty text and an overflowing number all give
  // nothing. A minus sign passes; the caller checks the range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

#ifdef __linux__
int affinity_cpus(const std::function<int(std::size_t, cpu_set_t*)>& get) {
  // Enough for the machines of today at the first try; doubled up to a
  // limit far beyond any kernel's CPU count.
  for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 1;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int rc = get(size, set);
    // Kept before CPU_FREE, a library call that may change errno, since the retry below depends on
    // it.
    const int err = errno;
    const int n = rc == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (rc == 0) return n > 0 ? n : 1;
    if (err != EINVAL) return 1;
  }
  return 1;
}
#endif

std::optional<int> cpus_of_cpu_max(std::string_view text) {
  // Without this a line end after the period would make whole_number reject it.
  text = trimmed(text);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view quota_text = text.substr(0, blank);
  const std::optional<long long> period = whole_number(text.substr(blank + 1));
  if (!period || *period <= 0 || quota_text == "max") return std::nullopt;
  const std::optional<long long> quota = whole_number(quota_text);
  if (!quota || *quota <= 0) return std::nullopt;
  // The remainder adds one CPU: "150000 100000" gives 1 + 1 = 2, and "50000 100000" gives 0 + 1 =
  // 1. The period is known to be positive here, so the division is defined.
  const long long cpus = *quota / *period + (*quota % *period != 0);
  return cpus > (1 << 22) ? (1 << 22) : static_cast<int>(cpus);
}

std::optional<std::string> cgroup_v2_path(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The slash is required because cgroup_cpu_limit appends the path to the mount point and cuts
    // it back at its slashes.
    if (line.substr(0, 3) == "0::" && line.size() > 3 && line[3] == '/')
      return std::string(line.substr(3));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> cgroup_v2_mount(std::string_view text) {
  // ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE ...
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::istringstream line{std::string(text.substr(0, end))};
    std::string id, parent, dev, root, point, word;
    if (line >> id >> parent >> dev >> root >> point) {
      // The number of optional fields varies, so the type is found by the lone "-" before it.
      while (line >> word && word != "-") {
      }
      if (word == "-" && line >> word && word == "cgroup2" && root == "/") return point;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<int> cgroup_cpu_limit() {
  const std::optional<std::string> groups = file_text("/proc/self/cgroup");
  const std::optional<std::string> mounts = file_text("/proc/self/mountinfo");
  if (!groups || !mounts) return std::nullopt;
  const std::optional<std::string> path = cgroup_v2_path(*groups);
  const std::optional<std::string> mount = cgroup_v2_mount(*mounts);
  if (!path || !mount) return std::nullopt;
  // Each cgroup up to the root may cap the CPU time on its own.
  std::optional<int> fewest;
  std::string dir = *path;
  for (;;) {
    // A level whose file is missing or says "max" is skipped, and the walk goes on upwards.
    if (const std::optional<std::string> max = file_text(*mount + dir + "/cpu.max"))
      if (const std::optional<int> cpus = cpus_of_cpu_max(*max))
        if (!fewest || *cpus < *fewest) fewest = cpus;
    if (dir == "/" || dir.empty()) break;
    // "/a/b" becomes "/a", then an empty string that is turned into "/", so the root is read once
    // before the loop ends.
    dir.erase(dir.rfind('/'));
    if (dir.empty()) dir.push_back('/');
  }
  return fewest;
}

}  // namespace dk
