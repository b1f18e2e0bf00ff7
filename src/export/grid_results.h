// GRID.OUT read record by record, in large blocks, each record checked
// against the deck's grid: the node it names, its coordinates as the run
// prints them, and the run's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deck/readers.h"
#include "runs/grid_run.h"

namespace dk::exporter {

struct GridResult {
  std::int32_t row = 0, col = 0;
  float estimate = 0.0f, variance = 0.0f;
  // The record's texts, without their leading blanks; valid until the next
  // call of next().
  std::string_view x_text, y_text, estimate_text, variance_text;
};

class GridResultsReader {
 public:
  // Opens `path` read-only; a file that cannot be opened is a ToolFailure.
  GridResultsReader(std::string path, const GridRecord& grid);
  ~GridResultsReader();
  GridResultsReader(const GridResultsReader&) = delete;
  GridResultsReader& operator=(const GridResultsReader&) = delete;

  // The next record; false at the end of the file. A record that is not
  // well-formed or does not belong to the deck's grid is a ToolFailure
  // "PATH:LINE: ...".
  bool next(GridResult& r);

 private:
  bool next_lines(std::string_view& l1, std::string_view& l2);
  bool refill();
  [[noreturn]] void fail(std::int64_t line, const std::string& what) const;
  const std::string& y_field(std::int32_t row);

  std::string path_;
  GridRecord grid_;
  GridGeometry geometry_;
  int fd_ = -1;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  std::int64_t line_ = 0;  // lines consumed so far
  std::int32_t last_row_ = 0, last_col_ = 0;
  std::vector<std::string> x_fields_;  // column c's x as a 16-column field
  std::int32_t y_row_ = 0;             // the row y_ holds
  std::string y_;
};

}  // namespace dk::exporter
