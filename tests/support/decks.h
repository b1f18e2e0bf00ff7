// Decks made to order: a head (IOPT, parameters, grid record) followed by
// data records of a chosen layout, the same for the same seed.
#pragma once

#include <string>

namespace dk::test {

enum class Layout {
  Random,      // uniform over 100 x 100 around a trend
  Lattice,     // on a 4-unit lattice of 25 columns: many tied distances
  Duplicates,  // every seventh datum moved onto a 20-unit lattice point
  Huge,        // values of 3.4e38 in one corner: estimates there overflow
};

std::string deck(const std::string& head, int n, Layout layout, unsigned seed);

}  // namespace dk::test
