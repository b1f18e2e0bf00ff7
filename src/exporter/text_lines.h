// Line ends in a run's text files: CR LF as a run writes them, or a bare LF
// where the file has been converted; GRID.OUT and the report read alike.
#pragma once

#include <string_view>
#include <vector>

namespace dk::exporter {

// A line up to its LF, without the CR before it.
inline std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The lines of `text`, each without its end; the text after the last line
// end is the last line (empty when the text ends with one).
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0;;) {
    const std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      return lines;
    }
    lines.push_back(without_cr(text.substr(pos, end - pos)));
    pos = end + 1;
  }
}

}  // namespace dk::exporter
