// Writing a whole block to a file descriptor, as many write calls as it takes
// (at the file's position, or at a given offset).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace dk {
namespace write_detail {

// `put(done)` writes some of what is left after the first `done` bytes.
template <class Put>
int write_all(Put put, std::size_t n, int if_none, std::size_t* written) {
  std::size_t done = 0;
  int err = 0;
  while (done < n) {
    const ssize_t got = put(done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      err = got < 0 ? errno : if_none;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  if (written) *written = done;
  return err;
}

}  // namespace write_detail

// 0 when all n bytes went out; otherwise the error (`if_none` when the system
// wrote nothing without saying why). What was written before stays written;
// `written`, where given, receives how much that was.
inline int write_fully(int fd, const char* p, std::size_t n, int if_none,
                       std::size_t* written = nullptr) {
  return write_detail::write_all([&](std::size_t done) { return ::write(fd, p + done, n - done); },
                                 n, if_none, written);
}

// The same at `offset`, the file's position left alone.
inline int write_fully_at(int fd, const char* p, std::size_t n, std::uint64_t offset, int if_none,
                          std::size_t* written = nullptr) {
  return write_detail::write_all(
      [&](std::size_t done) {
        return ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
      },
      n, if_none, written);
}

}  // namespace dk
