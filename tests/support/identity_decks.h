// The decks on which the fast engine must write the plain one's bytes: both
// modes, every drift order, ties, singular systems, failures mid-way. Also
// run through the Python module, which must give the same numbers.
#pragma once

#include <string>
#include <vector>

namespace dk::test {

struct IdentityDeck {
  const char* name;
  std::string text;
  int status;  // what the deck is made to end with
};

std::vector<IdentityDeck> identity_decks();

}  // namespace dk::test
