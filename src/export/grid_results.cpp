/*
 * Turns pairs of text lines into checked grid records. next() asks next_lines() for two lines,
 * which searches one large buffer and calls refill() until both are there. The numbers are then
 * parsed and tested against the grid's range, the previous record's place and the deck's
 * coordinates. The texts handed out are views into the buffer, so a later refill, which moves its
 * bytes, invalidates them.
 */
#include "export/grid_results.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/failure.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "export/grid_number.h"
#include "report/fields.h"
#include "runs/grid_run.h"

namespace dk::exporter {
namespace {

// Also the limit for one record: both its lines must fit in the buffer together.
constexpr std::size_t kBlock = std::size_t{8} << 20;
// 1 + 11 + 12 + 3 * 16 = 72, the cuts next() makes at 1, 12, 24, 40 and 56.
constexpr std::size_t kLine1 = 72;  // blank, ROW, COL, YNODE, XNODE, ESTIMATE
constexpr std::size_t kLine2 = 16;  // kriging variance
constexpr std::size_t kFloatField = 16;

// A float as GRID.OUT prints it, right-aligned in its 16 columns.
std::string float_field(float v) {
  char text[kGridFloatMax];
  const std::size_t n = static_cast<std::size_t>(put_grid_float(text, v) - text);
  // Needs n to be at most 16, since the unsigned difference would wrap. A text of 13 characters
  // gets 3 blanks.
  std::string field(kFloatField - n, ' ');
  field.append(text, n);
  return field;
}

std::string node_name(std::int32_t row, std::int32_t col) {
  return "row " + std::to_string(row) + ", column " + std::to_string(col);
}

}  // namespace

GridResultsReader::GridResultsReader(std::string path, const GridRecord& grid)
    : path_(std::move(path)), grid_(grid), geometry_(grid), buf_(kBlock) {
  // One slot more than NCOL lets the column number, counted from 1, be the index; slot 0 stays
  // empty. Without columns the vector stays empty, and next() rejects a record's column before
  // indexing it.
  if (grid_.NCOL > 0) {
    x_fields_.resize(static_cast<std::size_t>(grid_.NCOL) + 1);
    for (std::int32_t c = 1; c <= grid_.NCOL; ++c) x_fields_[c] = float_field(geometry_.xnode(c));
  }
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw tool::ToolFailure(tool::quoted_name(path_) + ": " + std::strerror(errno));
}

// Runs only if the constructor finished, so fd_ is an open descriptor here; with copying deleted
// it is closed once.
GridResultsReader::~GridResultsReader() { ::close(fd_); }

void GridResultsReader::fail(std::int64_t line, const std::string& what) const {
  throw tool::ToolFailure(tool::quoted_name(path_) + ":" + std::to_string(line) + ": " + what);
}

// Formats a row's y once and keeps it, as records come row by row. y_row_ starts at 0, which is no
// valid row, so the first call formats.
const std::string& GridResultsReader::y_field(std::int32_t row) {
  if (row != y_row_) {
    y_ = float_field(geometry_.ynode(row));
    y_row_ = row;
  }
  return y_;
}

// Moves the unread bytes to the front and adds what one read gives. True means at least one more
// byte, not a whole line, so the caller must search again.
bool GridResultsReader::refill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  // Still full after the move, so one record exceeds the buffer. Without this test read() would be
  // asked for 0 bytes, and its 0 would pass for the end of the file.
  if (len_ == buf_.size()) fail(line_ + 1, "line too long: not a GRID.OUT record");
  for (;;) {
    const ssize_t got = ::read(fd_, buf_.data() + len_, buf_.size() - len_);
    // A signal interrupted the read before any data came; try again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw tool::ToolFailure(tool::quoted_name(path_) + ": " + std::strerror(errno));
    if (got == 0) {
      eof_ = true;
      return false;
    }
    len_ += static_cast<std::size_t>(got);
    return true;
  }
}

// The next record's two lines, without their line ends (CR LF as written,
// or a bare LF); false at the end of the file.
bool GridResultsReader::next_lines(std::string_view& l1, std::string_view& l2) {
  // Nothing is consumed until both line ends are found. Each pass takes its pointers afresh,
  // because refill() may have moved the bytes.
  for (;;) {
    const char* s = buf_.data() + pos_;
    const std::size_t avail = len_ - pos_;
    const char* nl1 = static_cast<const char*>(std::memchr(s, '\n', avail));
    const char* nl2 =
        nl1 ? static_cast<const char*>(std::memchr(nl1 + 1, '\n', avail - (nl1 + 1 - s)))
            : nullptr;
    if (nl2) {
      l1 = std::string_view(s, static_cast<std::size_t>(nl1 - s));
      l2 = std::string_view(nl1 + 1, static_cast<std::size_t>(nl2 - nl1 - 1));
      if (!l1.empty() && l1.back() == '\r') l1.remove_suffix(1);
      if (!l2.empty() && l2.back() == '\r') l2.remove_suffix(1);
      pos_ += static_cast<std::size_t>(nl2 + 1 - s);
      line_ += 2;
      return true;
    }
    if (!refill()) {
      // No bytes left over: the file ended exactly between two records.
      if (avail == 0) return false;
      fail(line_ + (nl1 ? 2 : 1), "the file ends inside a record: a GRID.OUT cut short");
    }
  }
}

bool GridResultsReader::next(GridResult& r) {
  std::string_view l1, l2;
  if (!next_lines(l1, l2)) return false;
  // line_ already counts both lines of this record.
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
  // The record gives y before x.
  const std::string_view y = l1.substr(24, kFloatField), x = l1.substr(40, kFloatField),
                         e = l1.substr(56, kFloatField);
  if (!parse_grid_float(e, r.estimate)) fail(first, "malformed number");
  if (!parse_grid_float(l2, r.variance)) fail(line_, "malformed number");

  // Must come before x_fields_ is indexed by r.col below.
  if (r.row < 1 || r.row > grid_.NROW || r.col < 1 || r.col > grid_.NCOL)
    fail(first, node_name(r.row, r.col) + " is not a node of the deck's grid (" +
                    std::to_string(grid_.NROW) + " rows, " + std::to_string(grid_.NCOL) +
                    " columns)");
  // Nodes may be skipped but not go back. After row 2, column 5, both row 2, column 7 and row 3,
  // column 1 pass; row 2, column 4 fails. The initial 0, 0 lets any first node pass.
  if (r.row < last_row_ || (r.row == last_row_ && r.col <= last_col_))
    fail(first, node_name(r.row, r.col) +
                    (r.row == last_row_ && r.col == last_col_ ? " a second time"
                                                               : " after " + node_name(last_row_, last_col_)) +
                    ": not in the order a run writes");
  last_row_ = r.row;
  last_col_ = r.col;
  // The coordinates are compared as text with the deck's nodes as a run
  // prints them; only a mismatch needs reading.
  float unused = 0;
  // Both coordinates are tested for being numbers before either is called a mismatch, so damaged
  // text is not reported as another deck's results.
  if ((x != std::string_view(x_fields_[r.col]) && !parse_grid_float(x, unused)) ||
      (y != std::string_view(y_field(r.row)) && !parse_grid_float(y, unused)))
    fail(first, "malformed number");
  if (x != std::string_view(x_fields_[r.col]))
    fail(first, "x of " + node_name(r.row, r.col) + " is " + std::string(trim_field(x)) +
                    ", the deck's node is at " + std::string(trim_field(x_fields_[r.col])) +
                    ": results of another deck");
  if (y != std::string_view(y_field(r.row)))
    fail(first, "y of " + node_name(r.row, r.col) + " is " + std::string(trim_field(y)) +
                    ", the deck's node is at " + std::string(trim_field(y_)) +
                    ": results of another deck");
  r.x_text = trim_field(x);
  r.y_text = trim_field(y);
  r.estimate_text = trim_field(e);
  r.variance_text = trim_field(l2);
  return true;
}

}  // namespace dk::exporter
