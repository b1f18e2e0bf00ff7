/*
 * Reads from a descriptor or a string, each call continuing where the last one stopped.
 */
#include "base/byte_source.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dk {

long FdSource::read(char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    // A signal that interrupts the read before any byte arrives must not surface as -1.
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

long StringSource::read(char* buf, std::size_t n) {
  const std::size_t left = text_.size() - pos_;
  // With 5 bytes left and n = 8 this takes 5, and the next call returns 0.
  const std::size_t take = n < left ? n : left;
  std::memcpy(buf, text_.data() + pos_, take);
  pos_ += take;
  return static_cast<long>(take);
}

}  // namespace dk
