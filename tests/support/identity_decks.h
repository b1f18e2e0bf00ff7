// Decks that every way of running the program must answer with the same
// bytes: both runs, every drift order, ties, singular systems, failures
// mid-way. The engines' identity test, the Python module's tests and
// driftkrig-mpi's run them.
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
