// File names in messages, quoted the way the GNU tools quote them (their
// "shell-escape" style): a name that a shell would take as it is stays bare;
// any other is quoted so that it can be pasted back into a shell, with
// control characters and bytes that are not UTF-8 as $'\n' and $'\033'
// escapes, so that no name can break a message's line or drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace dk::companion {

// "a.csv", "'a b.csv'", "\"it's.csv\"", "'a'$'\\n''b.csv'", "''" for none.
std::string quoted_name(std::string_view name);

// The same, but quoted even when the name would need no quotes: for names
// set into a sentence, as in "extra operand 'b.dat'".
std::string always_quoted_name(std::string_view name);

// Free text copied from input into a file or onto a terminal (a note in a
// deck, a deck's bytes echoed): as it is where every character prints,
// else quoted as a name is, so that it holds no line end and no control
// character.
std::string printable_text(std::string_view text);

}  // namespace dk::companion
