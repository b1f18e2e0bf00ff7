// Where the deck's bytes come from: an open file, or memory in tests.
#pragma once

#include <cstddef>
#include <string>

namespace dk {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buf: the count read, 0 at the end, or -1 with errno
  // set on an error of the operating system.
  virtual long read(char* buf, std::size_t n) = 0;
};

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long read(char* buf, std::size_t n) override;

 private:
  int fd_;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  long read(char* buf, std::size_t n) override;

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace dk
