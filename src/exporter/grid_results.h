// GRID.OUT read record by record, in large blocks, each record checked
// against the deck's grid: the node it names, its coordinates as the run
// prints them, and the run's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companion/deck_input.h"
#include "companion/input_file.h"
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
  // Reads `results`, a GRID.OUT of `deck`'s grid, from where it stands.
  // Memory stays that of one block of the file and a table of x fields,
  // whatever the grid's size.
  GridResultsReader(companion::InputFile& results, const companion::DeckContents& deck);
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
  void read_float(std::string_view field, float& out, std::int64_t line, const char* name) const;
  std::string_view x_field(std::int32_t col);
  std::string_view y_field(std::int32_t row);

  // A column's x as a run prints it, kept in slot col mod kXSlots.
  struct XField {
    std::int32_t col = 0;  // 0: empty
    char text[16];
  };
  static constexpr std::size_t kXSlots = std::size_t{1} << 16;

  companion::InputFile& in_;
  const std::string& path_;
  GridRecord grid_;
  GridGeometry geometry_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  std::int64_t line_ = 0;  // lines consumed so far
  std::int32_t last_row_ = 0, last_col_ = 0;
  std::vector<XField> x_fields_;
  std::int32_t y_row_ = 0;  // the row y_ holds
  char y_[16];
};

}  // namespace dk::exporter
