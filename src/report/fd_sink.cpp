#include "report/fd_sink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "driver/failure.h"

namespace dk {
namespace {
constexpr std::size_t kBlock = 1 << 16;
}

FdSink::~FdSink() {
  try {
    flush();
  } catch (const RunFailure&) {
  }
}

void FdSink::write(std::string_view bytes) {
  if (failed_) return;
  if (buf_.capacity() < kBlock) buf_.reserve(2 * kBlock);
  buf_.append(bytes);
  if (buf_.size() >= kBlock) flush();
}

void FdSink::flush() {
  if (failed_ || buf_.empty()) return;
  // The buffer keeps its room for the next block; after a failed write
  // failed_ stops everything, so what is left in it is never written.
  write_out(buf_.data(), buf_.size());
  buf_.clear();
}

void FdSink::write_out(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd_, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      const int err = put < 0 ? errno : EIO;
      fail_refuse(std::string("cannot write ") +
                  (fd_ == 1 ? "standard output" : "standard error") + ": " +
                  std::strerror(err));
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

}  // namespace dk
