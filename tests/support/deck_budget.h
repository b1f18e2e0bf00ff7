// How much work a deck asks for, read before it is run, so that a harness
// can decline decks that are merely big (a grid of millions of nodes is
// legitimate work, not a finding).
#pragma once

#include <cstdint>
#include <string>

namespace dk::test {

struct DeckBudget {
  std::int64_t grid_nodes = 20000;
  std::int64_t data = 5000;
};

// False when the deck's grid has more nodes, or it holds more data records,
// than the budget. A deck that cannot be read that far is within it: the
// program fails on it early, with its report.
bool within_budget(const std::string& deck, const DeckBudget& budget = {});

}  // namespace dk::test
