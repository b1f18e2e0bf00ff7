// Byte sinks for standard output: the real descriptor, or memory in tests.
#pragma once

#include <string>
#include <string_view>

namespace dk {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() {}
  // True when the bytes go to a terminal, where a progress line may be shown.
  virtual bool is_terminal() const { return false; }
};

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace dk
