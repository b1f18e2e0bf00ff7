// The input deck's name and its opening.
#pragma once

#include <string>
#include <string_view>

namespace dk {

// Deck names are at most this long, after which an argument is cut.
inline constexpr std::size_t kMaxDeckName = 79;

// Leading and trailing blanks removed.
std::string trim_blanks(std::string_view text);

// The first command-line argument as a deck name: at most 79 characters,
// then trimmed. Empty when the argument is blank.
std::string deck_name_from_argument(std::string_view arg);

// Open an existing deck read-only (a FIFO or a pipe then ends with its
// writer); else as before, read-write, else read-only, else write-only, so
// that a name that names no file creates it empty. Other processes may use the file meanwhile
// (no lock). Returns the descriptor; a failure is an OPEN report.
int open_deck(const std::string& name);

}  // namespace dk
