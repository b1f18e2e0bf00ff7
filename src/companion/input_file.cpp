/*
 * Opens an input once and hands its bytes out through that descriptor, in pieces or as all that is
 * left. Failures of open and read become a ToolFailure that names the path.
 */
#include "companion/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "companion/cli.h"
#include "companion/quoting.h"

namespace dk::companion {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw ToolFailure(quoted_name(path_) + ": " + std::strerror(errno));
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::read(char* buf, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal that arrives before any data gives EINTR, which is no failure: the read is tried
    // again.
    if (errno != EINTR) throw ToolFailure(quoted_name(path_) + ": " + std::strerror(errno));
  }
}

std::string InputFile::read_rest() {
  std::string text;
  char buf[1 << 16];
  while (const std::size_t got = read(buf, sizeof buf)) text.append(buf, got);
  return text;
}

}  // namespace dk::companion
