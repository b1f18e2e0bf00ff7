// Writing a whole block to a file descriptor, as many write calls as it takes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace dk {

// 0 when all n bytes went out; otherwise the error (`if_none` when the system
// wrote nothing without saying why). What was written before stays written.
inline int write_fully(int fd, const char* p, std::size_t n, int if_none) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : if_none;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace dk
