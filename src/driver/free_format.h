// Free-format (list-directed) reading of the input deck.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "driver/byte_source.h"

namespace dk {

// A target of one read: an integer or a real, filled in place. A null value
// or a slash leaves the target as it was.
using Target = std::variant<std::int32_t*, float*>;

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

 private:
  // (implementation state: buffered bytes, position, line state)
  ByteSource& source_;
  std::string name_;
};

}  // namespace dk
