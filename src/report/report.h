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

  // A report that continues one that has written records already, for lines
  // formatted apart from the main output and written to it later in order.
  static Report continuing(ByteSink& out) {
    Report r(out);
    r.any_record_written_ = true;
    return r;
  }

  // Send one complete record (first character = carriage control; an empty
  // record counts as a single blank) to the output.
  void record(std::string_view rec);

  // Set by the first record and never cleared. Each line end is written
  // before the next line, so while this is set the last line written is
  // still open: the normal stop and the failure exit end it.
  bool any_record_written() const { return any_record_written_; }

  ByteSink& sink() { return out_; }

 private:
  ByteSink& out_;
  bool any_record_written_ = false;
};

}  // namespace dk
