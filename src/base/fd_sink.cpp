#include "base/fd_sink.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/write_fully.h"

namespace dk {
namespace {
constexpr std::size_t kBlock = 1 << 16;
}

RunFailure stream_write_failure(int fd, int err) {
  RunFailure f;
  f.kind = RunFailure::Kind::Refusal;
  f.message = std::string("cannot write ") + (fd == 1 ? "standard output" : "standard error") +
              ": " + std::strerror(err);
  return f;
}

FdSink::~FdSink() {
  try {
    flush();
  } catch (...) {
  }
}

long long FdSink::terminal() const {
  struct stat st;
  if (::isatty(fd_) != 1 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<long long>(st.st_rdev);
}

int FdSink::terminal_columns() const {
  struct winsize ws {};
  return ::ioctl(fd_, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
}

void FdSink::write(std::string_view bytes) {
  if (failed_) return;
  if (buf_.capacity() < kBlock) buf_.reserve(2 * kBlock);
  buf_.append(bytes);
  if (buf_.size() >= kBlock) flush();
}

// A write goes out once the buffer holds a block.
std::size_t FdSink::room() const {
  return failed_ || buf_.size() >= kBlock ? static_cast<std::size_t>(-1) : kBlock - 1 - buf_.size();
}

void FdSink::flush() {
  if (failed_ || buf_.empty()) return;
  // The buffer keeps its room for the next block; after a failed write
  // failed_ stops everything, so what is left in it is never written.
  write_out(buf_.data(), buf_.size());
  buf_.clear();
}

void FdSink::write_out(const char* p, std::size_t n) {
  if (const int err = write_fully(fd_, p, n, EIO)) {
    failed_ = true;
    throw stream_write_failure(fd_, err);
  }
}

}  // namespace dk
