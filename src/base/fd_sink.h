// Standard output (or error) as a buffered byte sink on a file descriptor.
#pragma once

#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/sink.h"

namespace dk {

// The failure of a write of `err` to standard output (fd 1) or error.
RunFailure stream_write_failure(int fd, int err);

class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override;
  // Bytes are collected and written in large blocks; a failed write ends the
  // run with a refusal naming the stream, and later writes are dropped so
  // that the failure exit itself cannot fail again.
  void write(std::string_view bytes) override;
  void flush() override;
  std::size_t room() const override;
  long long terminal() const override;
  int terminal_columns() const override;
  int descriptor() const override { return fd_; }

 private:
  void write_out(const char* p, std::size_t n);
  int fd_;
  std::string buf_;
  bool failed_ = false;
};

}  // namespace dk
