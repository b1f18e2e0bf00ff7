// A deck explained: what each of the program's reads takes from it and
// where, the first error with its place, and hints for the usual slips.
#pragma once

#include <string>

namespace dk::deckgen {

struct CheckResult {
  std::string text;       // for standard output
  bool readable = false;  // the program reads the deck through
};

// Opens DECK read-only; ToolFailure when it cannot be read at all.
CheckResult check_deck(const std::string& path);

}  // namespace dk::deckgen
