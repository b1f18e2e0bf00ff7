#include "report/report.h"

#include <cstring>

namespace dk {

// The advance before a line, by its carriage-control character. Line ends
// are written before the next line, so the very first record of the output
// needs none unless it asks for extra space.
void Report::record(std::string_view rec) {
  const char c = rec.empty() ? ' ' : rec.front();
  const std::string_view line = rec.empty() ? rec : rec.substr(1);

  std::string_view prefix;
  switch (c) {
    case '0':
      prefix = any_record_written_ ? std::string_view("\r\n\r\n", 4) : std::string_view("\r\n", 2);
      break;
    case '1': prefix = std::string_view("\r\n\f\b \r", 6); break;
    case '+': prefix = std::string_view("\r", 1); break;
    default:  // blank and every other character
      prefix = any_record_written_ ? std::string_view("\r\n", 2) : std::string_view();
      break;
  }

  // One write per record: prefix and line together.
  char buf[128];
  if (prefix.size() + line.size() <= sizeof buf) {
    if (!prefix.empty()) std::memcpy(buf, prefix.data(), prefix.size());
    if (!line.empty()) std::memcpy(buf + prefix.size(), line.data(), line.size());
    out_.write(std::string_view(buf, prefix.size() + line.size()));
  } else {
    out_.write(prefix);
    out_.write(line);
  }
  any_record_written_ = true;
}

}  // namespace dk
