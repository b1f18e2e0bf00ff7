// Numbers written into a deck so that the program's reader takes back
// exactly the float meant.
#pragma once

#include <string>

namespace dk::companion {

// A float as plain decimal digits (no exponent) that the deck's reader
// reads back as the same float: the shortest such text.
std::string deck_number(float value);

}  // namespace dk::companion
