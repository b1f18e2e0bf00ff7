#include "mpi/launcher_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace dk::mpi {
namespace {

// A small file of /proc, or nothing; `missing` set where it does not exist.
std::string proc_text(const std::string& path, bool* missing = nullptr) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return text;
  }
  char buf[512];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

bool launcher(const std::string& comm) {
  for (const char* name : {"mpirun\n", "mpiexec\n", "orterun\n", "prterun\n", "prte\n"})
    if (comm == name) return true;
  return false;
}

// EBADF, ENOSPC (/dev/full) or 0, as above.
int launcher_output_error() {
  struct stat own;
  // Rank 0's own file or device: its own writes report their failures.
  if (fstat(1, &own) != 0 || !(S_ISFIFO(own.st_mode) || isatty(1))) return 0;
  const std::string parent = "/proc/" + std::to_string(getppid());
  if (!launcher(proc_text(parent + "/comm"))) return 0;
  bool missing = false;
  const std::string info = proc_text(parent + "/fdinfo/1", &missing);
  if (missing) return EBADF;
  // "flags:\t0100001": a descriptor 1 open for reading only is another file
  // that took the number of a closed standard output.
  const std::size_t at = info.find("flags:");
  if (at == std::string::npos) return 0;
  const long flags = std::strtol(info.c_str() + at + 6, nullptr, 8);
  if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
  struct stat out;
  if (stat((parent + "/fd/1").c_str(), &out) == 0 && S_ISCHR(out.st_mode) &&
      out.st_rdev == makedev(1, 7))
    return ENOSPC;  // /dev/full
  return 0;
}

}  // namespace

int follow_launcher_output() {
  const int error = launcher_output_error();
  if (error != ENOSPC) return error;
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (full < 0) return 0;
  if (full != 1) {
    ::dup2(full, 1);
    ::close(full);
  }
  return 0;
}

}  // namespace dk::mpi
