// Free-format (list-directed) reading of the input deck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/byte_source.h"

namespace dk {

// A target of one read: an integer or a real, filled in place. A null value
// or a slash leaves the target as it was.
using Target = std::variant<std::int32_t*, float*>;

// The number rules on their own, for one value's text (no separators).
// Each returns the value or fails with its READ error for `deck_name`.
std::int32_t parse_integer(std::string_view text, const std::string& deck_name);
float parse_real(std::string_view text, const std::string& deck_name);

// The most bytes one line of a deck may hold before its line feed. A line
// holds one read's values (six numbers at most) and what follows them
// unread: tens of bytes in any written or generated deck, a few hundred in
// a wide export; a MiB is far beyond that, yet bounds what the reader holds
// of a line (the text of one value, a run of 0x1A bytes looked ahead) and
// ends an input that has no line ends at all (/dev/zero) at once. A longer
// line fails with error 6500: what follows it cannot be read as a deck.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

class FreeFormatReader {
 public:
  // `deck_name` is the name the failure reports give for this file.
  FreeFormatReader(ByteSource& source, std::string deck_name);

  // One read: fills `targets` in order, starting on the line after the last
  // line an earlier read touched. Returns true when the read completed.
  // When the deck ends while a value is still sought, returns false if
  // `end_branch` is set and otherwise fails with error 6501. Malformed values
  // fail with their error numbers whatever `end_branch` says.
  bool read(std::initializer_list<Target> targets, bool end_branch = false);

  const std::string& deck_name() const { return name_; }

  // Where the values of the last read lie in the deck, as byte offsets from
  // its start: `begin` at the first byte of its first value (or of the comma
  // or slash that served first), `end` just past the last byte that served a
  // target or the slash, before the separator and the skipped rest of the
  // line. For tools that rewrite one record of a deck and keep the rest.
  struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };
  Span last_read_span() const { return span_; }
  // The byte offset of the next byte to be read; after a failed read, where
  // it stopped.
  std::uint64_t position() const { return offset(); }

 private:
  static constexpr int kEnd = -1;
  std::uint64_t offset() const { return dropped_ + pos_; }
  int peek();
  int peek_slow();
  void advance();
  bool load_more();
  void skip_rest_of_line();
  [[noreturn]] void line_too_long() const;
  void assign(const Target& t, std::string_view text);

  ByteSource& source_;
  std::string name_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t dropped_ = 0;  // deck bytes moved out of the buffer's front
  Span span_;
  bool source_done_ = false;
  bool end_seen_ = false;       // only 0x1A bytes (or nothing) remain
  std::size_t plain_subs_ = 0;  // 0x1A bytes ahead known to be ordinary
  bool mid_line_ = false;       // the last byte consumed was not a line feed
  std::size_t line_bytes_ = 0;  // bytes consumed since the last line feed
  std::string value_;           // text of the value being read
};

}  // namespace dk
