// The printed report: records with a carriage-control first character,
// turned into line ends, blank lines and page breaks on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/sink.h"

namespace dk {

class Report {
 public:
  explicit Report(ByteSink& out) : out_(out) {}
  // A report that continues one whose line is already open, for lines
  // formatted apart from the main output and written to it later in order.
  Report(ByteSink& out, bool line_open) : out_(out), line_open_(line_open) {}

  // Send one complete record (first character = carriage control; an empty
  // record counts as a single blank) to the output.
  void record(std::string_view rec);

  // Set once the first record has been written; never cleared. The normal
  // stop and the failure exit read it to end the open last line.
  bool line_open() const { return line_open_; }

  ByteSink& sink() { return out_; }

 private:
  ByteSink& out_;
  bool line_open_ = false;
};

}  // namespace dk
