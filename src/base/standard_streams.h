// The three standard descriptors made safe before any file is opened.
#pragma once

namespace dk {

// Run first thing in main. A closed descriptor 0 or 2 is opened on
// /dev/null, so that no file the program opens later (the deck, GRID.OUT, an
// output) can take its number and receive another stream's bytes. A closed
// descriptor 1 is not replaced: the caller ends at once with the failure of
// a write to it. Returns 0 when standard output is open, else the error a
// write to it would meet (EBADF).
int secure_standard_streams();

}  // namespace dk
