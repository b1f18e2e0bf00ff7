// The fuzz harnesses' budget: decks that ask for more nodes or data than it
// allows are declined before they run; anything else, malformed or not,
// runs.
#include <gtest/gtest.h>

#include "support/deck_budget.h"

namespace dk {
namespace {

TEST(DeckBudget, DeclinesOnlyDecksOverIt) {
  const std::string head = "2\n0.1 2 30 0 1\n8 15\n0\n";
  std::string data;
  for (int i = 0; i < 5000; ++i) data += "1 2 3\n";
  const struct {
    const char* what;
    std::string deck;
    bool within;
  } cases[] = {
      {"grid at the budget", head + "100 200 100 100 1 1\n1 2 3\n", true},
      {"grid over it", head + "100 201 100 100 1 1\n1 2 3\n", false},
      {"rows without columns", head + "2000000000 0 100 100 1 1\n", true},
      {"data at the budget", "1\n0.1 2 30 0 1\n8 15\n0\n" + data, true},
      {"data over it", "1\n0.1 2 30 0 1\n8 15\n0\n" + data + "4 5 6\n", false},
      {"not a run", "3\n", true},
      {"a read failure first", head + "1e99 2 3 4 5 6\n", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::within_budget(c.deck, {20000, 5000}), c.within) << c.what;
  }
}

}  // namespace
}  // namespace dk
