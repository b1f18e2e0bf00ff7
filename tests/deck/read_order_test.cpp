// The whole deck in the program's order, and what its trace is told: each
// read before and after, the parameters once set, a hook's failure ending
// the reading where it is raised.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "deck/readers.h"
#include "support/deck_text.h"
#include "support/failures.h"

namespace dk {
namespace {

using Deck = test::DeckText;

const char* name(DeckRecord r) {
  switch (r) {
    case DeckRecord::Iopt: return "Iopt";
    case DeckRecord::Variogram: return "Variogram";
    case DeckRecord::Search: return "Search";
    case DeckRecord::Istat: return "Istat";
    case DeckRecord::Grid: return "Grid";
    case DeckRecord::Datum: return "Datum";
  }
  return "?";
}

// Every hook as a line; `fail_at` makes the hook that would write that line
// fail instead, as the program's own steps may.
struct Log final : DeckTrace {
  explicit Log(const DeckTargets& d, std::string fail_at = "")
      : d(d), fail_at(std::move(fail_at)) {}
  void reading(DeckRecord r) override { add(std::string("reading ") + name(r)); }
  void took(DeckRecord r, FreeFormatReader::Span s) override {
    std::string line = std::string("took ") + name(r) + " " + std::to_string(s.begin) + "-" +
                       std::to_string(s.end);
    // NCLOSE as read, before the cap.
    if (r == DeckRecord::Search) line += " NCLOSE " + std::to_string(d.sp.NCLOSE);
    add(line);
  }
  void parameters_set(const SearchParams& sp) override {
    add("set NCLOSE " + std::to_string(sp.NCLOSE) + " NMIN " + std::to_string(sp.NMIN));
  }
  void add(const std::string& line) {
    if (line == fail_at) fail_refuse("refused at " + line);
    lines.push_back(line);
  }
  DeckTargets d;
  std::string fail_at;
  std::vector<std::string> lines;
};

struct Records {
  std::int32_t IOPT = 0;
  VariogramRecord vg;
  SearchParams sp;
  GridRecord grid;
  DataRecordHolder holder;
  DataSet data;
  DataMaxima maxima;
  DeckTargets targets() { return {IOPT, vg, sp, grid, holder, data, maxima}; }
};

TEST(ReadOrder, EachReadToldInTheProgramsOrder) {
  struct Case {
    const char* what;
    const char* deck;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a grid",
       "2\n1 2 3 4 5\n50 9\n1\n3 4 5 6 1 1\n1 2 3\n4 5\n6\n",
       {"reading Iopt", "took Iopt 0-1", "reading Variogram", "took Variogram 2-11",
        "reading Search", "took Search 12-16 NCLOSE 50", "reading Istat", "took Istat 17-18",
        "set NCLOSE 30 NMIN 3", "reading Grid", "took Grid 19-30", "reading Datum",
        "took Datum 31-36", "took Datum 37-42"}},
      {"cross-validation: no grid record",
       "1\n1 2 3 4 5\n3 9\n2\n1 2 3\n",
       {"reading Iopt", "took Iopt 0-1", "reading Variogram", "took Variogram 2-11",
        "reading Search", "took Search 12-15 NCLOSE 3", "reading Istat", "took Istat 16-17",
        "set NCLOSE 7 NMIN 6", "reading Datum", "took Datum 18-23"}},
      {"neither mode: IOPT only", "3\n1 2 3 4 5\n", {"reading Iopt", "took Iopt 0-1"}},
      {"no data",
       "1\n1 2 3 4 5\n3 9\n0\n",
       {"reading Iopt", "took Iopt 0-1", "reading Variogram", "took Variogram 2-11",
        "reading Search", "took Search 12-15 NCLOSE 3", "reading Istat", "took Istat 16-17",
        "set NCLOSE 3 NMIN 2", "reading Datum"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d(c.deck);
    Records r;
    Log log(r.targets());
    read_deck(d.reader, r.targets(), log);
    EXPECT_EQ(log.lines, c.want);
  }
}

// The first failure ends the reading: a read's own, or a hook's between
// reads, whichever comes first in the deck's order.
TEST(ReadOrder, TheFirstFailureEndsTheReading) {
  struct Case {
    const char* what;
    const char* deck;
    const char* fail_at;  // "" for none
    int number;           // the READ error, 0 for the hook's refusal
    const char* last;     // the last hook told
  };
  const Case cases[] = {
      {"an integer with a point", "1\n1 2 3 4 5\n3.0 9\n", "", 6101, "reading Search"},
      {"the deck ends in the grid record", "2\n1 2 3 4 5\n3 9\n0\n1 2 3\n", "", 6501,
       "reading Grid"},
      {"a bad datum", "1\n1 2 3 4 5\n3 9\n0\n1 2 3\n1 x 3\n", "", 6103, "took Datum 18-23"},
      {"the hook after IOPT, before a bad record", "2\n1 2 x\n", "took Iopt 0-1", 0,
       "reading Iopt"},
      {"the hook on the parameters, before a bad grid record", "2\n1 2 3 4 5\n3 9\n7\nx\n",
       "set NCLOSE 52 NMIN 51", 0, "took Istat 16-17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d(c.deck);
    Records r;
    Log log(r.targets(), c.fail_at);
    const std::optional<RunFailure> f =
        test::failure_of([&] { read_deck(d.reader, r.targets(), log); });
    ASSERT_TRUE(f.has_value());
    if (c.number == 0) {
      EXPECT_EQ(f->kind, RunFailure::Kind::Refusal);
      EXPECT_EQ(f->message, std::string("refused at ") + c.fail_at);
    } else {
      EXPECT_EQ(f->kind, RunFailure::Kind::File);
      EXPECT_EQ(f->number, c.number);
    }
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), c.last);
  }
}

}  // namespace
}  // namespace dk
