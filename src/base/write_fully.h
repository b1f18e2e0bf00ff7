// Writing a whole block to a file descriptor, as many write calls as it takes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace dk {

// 0 when all n bytes went out; otherwise the error (`if_none` when the system
// wrote nothing without saying why). What was written before stays written;
// `written`, where given, receives how much that was.
inline int write_fully(int fd, const char* p, std::size_t n, int if_none,
                       std::size_t* written = nullptr) {
  std::size_t done = 0;
  int err = 0;
  while (done < n) {
    const ssize_t put = ::write(fd, p + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      err = put < 0 ? errno : if_none;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (written) *written = done;
  return err;
}

}  // namespace dk
