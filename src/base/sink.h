// Byte sinks for standard output: the real descriptor, or memory in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dk {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() {}
  // How many bytes can be written now without any of them going out of the
  // program yet (a sink in memory: any number).
  virtual std::size_t room() const { return static_cast<std::size_t>(-1); }
  // The terminal the bytes go to (its device number), or -1 when they go
  // to anything else; a progress line is shown only on a terminal.
  virtual long long terminal() const { return -1; }
  // The width of that terminal in columns, 0 when unknown.
  virtual int terminal_columns() const { return 0; }
  // The descriptor the bytes go to, -1 for a sink in memory; for writes
  // that cannot wait for the sink (a signal handler's).
  virtual int descriptor() const { return -1; }
};

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace dk
