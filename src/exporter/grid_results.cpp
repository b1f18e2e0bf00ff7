/*
 * Reads GRID.OUT as a stream of two-line records and checks each against the deck before handing
 * it out. next takes two lines from next_lines, which calls refill when the buffer holds no
 * complete record, then checks widths, numbers, grid range, order and coordinates in turn. The
 * order of records is required, and the cached coordinate texts profit from it. A failed check
 * ends the reading with an exception that names the file and line.
 */
#include "exporter/grid_results.h"

#include <cstring>

#include "base/failure.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "exporter/grid_number.h"
#include "exporter/text_lines.h"
#include "report/fields.h"
#include "runs/grid_run.h"

namespace dk::exporter {
namespace {

// Also the longest stretch without a complete record that the reader accepts, as the buffer never
// grows.
constexpr std::size_t kBlock = std::size_t{8} << 20;
// The widths are 1 + 11 + 12 + 16 + 16 + 16 = 72; next cuts the line at offsets 1, 12, 24, 40 and
// 56.
constexpr std::size_t kLine1 = 72;  // blank, ROW, COL, YNODE, XNODE, ESTIMATE
constexpr std::size_t kLine2 = 16;  // kriging variance
constexpr std::size_t kFloatField = 16;

// A float as GRID.OUT prints it, right-aligned in its 16 columns.
void put_float_field(char* field, float v) {
  char text[kGridFloatMax];
  // put_grid_float returns the end of what it wrote, so n is the text's length. It must not exceed
  // 16, or the blank count would wrap; a text of 13 characters gets three blanks in front.
  const std::size_t n = static_cast<std::size_t>(put_grid_float(text, v) - text);
  std::memset(field, ' ', kFloatField - n);
  std::memcpy(field + kFloatField - n, text, n);
}

std::string node_name(std::int32_t row, std::int32_t col) {
  return "row " + std::to_string(row) + ", column " + std::to_string(col);
}

// The nodes' coordinates start from one corner computed as a run computes
// it; an overflow there is the deck's.
GridGeometry node_geometry(const companion::DeckContents& deck) {
  try {
    return GridGeometry(deck.grid);
  } catch (const RunFailure&) {
    throw companion::ToolFailure(companion::quoted_name(deck.path) +
                                 ": the grid's node coordinates overflow the float range");
  }
}

}  // namespace

GridResultsReader::GridResultsReader(companion::InputFile& results,
                                     const companion::DeckContents& deck)
    : in_(results),
      path_(results.path()),
      grid_(deck.grid),
      geometry_(node_geometry(deck)),
      buf_(kBlock),
      x_fields_(kXSlots) {}

void GridResultsReader::fail(std::int64_t line, const std::string& what) const {
  throw companion::ToolFailure(companion::quoted_name(path_) + ":" + std::to_string(line) + ": " +
                               what);
}

// Formatted when a record first needs it: a table of all NCOL columns
// would cost memory in proportion to NCOL however few the records.
std::string_view GridResultsReader::x_field(std::int32_t col) {
  // Columns kXSlots apart share a slot and overwrite each other, so f.col records whose text the
  // slot holds. Memory stays fixed, and a collision costs only another formatting.
  XField& f = x_fields_[static_cast<std::size_t>(col) % kXSlots];
  if (f.col != col) {
    try {
      put_float_field(f.text, geometry_.xnode(col));
    } catch (const RunFailure&) {
      // next_lines has already counted both lines of the record, so line_ - 1 is its first line,
      // where x stands.
      fail(line_ - 1, "the deck's x of column " + std::to_string(col) +
                          " overflows the float range: results of another deck");
    }
    // Set only after the text is complete, so the slot never claims a column whose formatting
    // failed.
    f.col = col;
  }
  return std::string_view(f.text, kFloatField);
}

std::string_view GridResultsReader::y_field(std::int32_t row) {
  // One row is enough to remember, since records arrive row by row and a finished row does not
  // come back.
  if (row != y_row_) {
    try {
      put_float_field(y_, geometry_.ynode(row));
    } catch (const RunFailure&) {
      fail(line_ - 1, "the deck's y of row " + std::to_string(row) +
                          " overflows the float range: results of another deck");
    }
    y_row_ = row;
  }
  return std::string_view(y_, kFloatField);
}

bool GridResultsReader::refill() {
  if (eof_) return false;
  if (pos_ > 0) {
    // The unread tail moves to the front to make room behind it. This invalidates views into the
    // buffer, so refill must not run while a record's lines are still in use.
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  // A full buffer with nothing consumed has no complete record in it, and reading zero bytes into
  // no space would look like the end of the file.
  if (len_ == buf_.size()) fail(line_ + 1, "line too long: not a GRID.OUT record");
  const std::size_t got = in_.read(buf_.data() + len_, buf_.size() - len_);
  if (got == 0) {
    // Remembered so that the input is not read again after its end.
    eof_ = true;
    return false;
  }
  len_ += got;
  return true;
}

// The next record's two lines, without their line ends; false at the end
// of the file.
bool GridResultsReader::next_lines(std::string_view& l1, std::string_view& l2) {
  for (;;) {
    // Taken anew in each round, because refill moves the bytes and may add to them.
    const char* s = buf_.data() + pos_;
    const std::size_t avail = len_ - pos_;
    const char* nl1 = static_cast<const char*>(std::memchr(s, '\n', avail));
    const char* nl2 =
        nl1 ? static_cast<const char*>(std::memchr(nl1 + 1, '\n', avail - (nl1 + 1 - s))) : nullptr;
    if (nl2) {
      // Both lines are views into buf_ and stay good until the next refill, which can come only
      // with the next call.
      l1 = without_cr(std::string_view(s, static_cast<std::size_t>(nl1 - s)));
      l2 = without_cr(std::string_view(nl1 + 1, static_cast<std::size_t>(nl2 - nl1 - 1)));
      pos_ += static_cast<std::size_t>(nl2 + 1 - s);
      line_ += 2;
      return true;
    }
    if (!refill()) {
      if (avail == 0) return false;
      fail(line_ + (nl1 ? 2 : 1), "the file ends inside a record: a GRID.OUT cut short");
    }
  }
}

// A real field of the record: malformed, or a number that a run cannot
// have printed because no float holds it.
void GridResultsReader::read_float(std::string_view field, float& out, std::int64_t line,
                                   const char* name) const {
  // fail always throws, so the cases after none need no break and do not run into each other.
  switch (read_grid_float(field, out)) {
    case NumberFault::none: return;
    case NumberFault::malformed: fail(line, "malformed number");
    case NumberFault::beyond_float_range:
      fail(line,
           std::string(name) + " " + std::string(trim_field(field)) + " is beyond the float range");
  }
}

bool GridResultsReader::next(GridResult& r) {
  std::string_view l1, l2;
  if (!next_lines(l1, l2)) return false;
  // After the first record line_ is 2, so its first line is 1.
  const std::int64_t first = line_ - 1;
  if (l1.size() != kLine1)
    fail(first, "not the first line of a GRID.OUT record (" + std::to_string(kLine1) +
                    " characters: row, column, y, x, estimate)");
  if (l2.size() != kLine2)
    fail(line_, "not the second line of a GRID.OUT record (" + std::to_string(kLine2) +
                    " characters: the kriging variance)");
  if (l1[0] != ' ' || !parse_grid_int(l1.substr(1, 11), r.row) ||
      !parse_grid_int(l1.substr(12, 12), r.col))
    fail(first, "malformed row or column number");
  // The file prints y before x, the reverse of the CSV's order.
  const std::string_view y = l1.substr(24, kFloatField), x = l1.substr(40, kFloatField),
                         e = l1.substr(56, kFloatField);
  read_float(e, r.estimate, first, "the estimate");
  read_float(l2, r.variance, line_, "the kriging variance");

  // Has to precede x_field and y_field, which compute a node from these numbers; a negative column
  // would also index outside the slots.
  if (r.row < 1 || r.row > grid_.NROW || r.col < 1 || r.col > grid_.NCOL)
    fail(first, node_name(r.row, r.col) + " is not a node of the deck's grid (" +
                    std::to_string(grid_.NROW) + " rows, " + std::to_string(grid_.NCOL) +
                    " columns)");
  // Records must rise strictly by row, then by column, but nodes may be missing. After row 3,
  // column 7, both (3, 9) and (4, 1) pass, while (3, 7) and (3, 5) are refused.
  if (r.row < last_row_ || (r.row == last_row_ && r.col <= last_col_))
    fail(first, node_name(r.row, r.col) +
                    (r.row == last_row_ && r.col == last_col_
                         ? " a second time"
                         : " after " + node_name(last_row_, last_col_)) +
                    ": not in the order a run writes");
  last_row_ = r.row;
  last_col_ = r.col;
  // The coordinates are compared as text with the deck's nodes as a run
  // prints them; only a mismatch needs reading.
  const std::string_view want_x = x_field(r.col), want_y = y_field(r.row);
  float unused = 0;
  // The value is not used: reading it only makes a garbled number be reported as malformed and not
  // as another deck's. A text that differs is refused even if it reads back to the same float.
  if (x != want_x) read_float(x, unused, first, "x");
  if (y != want_y) read_float(y, unused, first, "y");
  if (x != want_x)
    fail(first, "x of " + node_name(r.row, r.col) + " is " + std::string(trim_field(x)) +
                    ", the deck's node is at " + std::string(trim_field(want_x)) +
                    ": results of another deck");
  if (y != want_y)
    fail(first, "y of " + node_name(r.row, r.col) + " is " + std::string(trim_field(y)) +
                    ", the deck's node is at " + std::string(trim_field(want_y)) +
                    ": results of another deck");
  r.x_text = trim_field(x);
  r.y_text = trim_field(y);
  r.estimate_text = trim_field(e);
  r.variance_text = trim_field(l2);
  return true;
}

}  // namespace dk::exporter
