// Hostile input to driftkrig-deck: text that would break a deck's lines or
// drive a terminal, and sizes at the edge of what the deck can count.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "deckgen/fixtures.h"

namespace dk::deckgen::testing {
namespace {

std::string num(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// The twelve points as GeoJSON, with the layer and the value field named as
// given (JSON escapes allowed in both).
std::string geojson(const std::string& layer, const std::string& field) {
  std::string t = "{\"type\":\"FeatureCollection\",\"name\":\"" + layer + "\",\"features\":[";
  bool first = true;
  for (const Sample& p : twelve_points()) {
    t += std::string(first ? "" : ",") + "{\"type\":\"Feature\",\"properties\":{\"" + field +
         "\":" + p.value + "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + num(p.x) +
         "," + num(p.y) + "]}}";
    first = false;
  }
  return t + "]}";
}

std::string csv() {
  std::string t = "x,y,zinc\n";
  for (const Sample& p : twelve_points()) t += num(p.x) + "," + num(p.y) + "," + p.value + "\n";
  return t;
}

int lines_of(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

bool has_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
  });
}

struct NoteCase {
  const char* name;
  std::vector<std::string> args;
  const char* note_text;  // shows in the deck, escaped
  int data = 12;
};

// Every text a note copies (a filter, the names of a layer, a field and the
// files read) may hold line ends: none of it may become a deck line.
TEST(HostileNotes, LineEndsAndControlCharactersInEveryNoteSourceStayInTheirNote) {
  Scratch s;
  test::write_file(s / "p.csv", csv());
  test::write_file(s / "p\n1 2 3.csv", csv());
  test::write_file(s / "layer.geojson", geojson("samples\\n777 888 999", "zinc"));
  test::write_file(s / "field.geojson", geojson("samples", "zinc\\n777 888 999"));
  test::write_file(s / "vg\n1 2 3.txt", "0.1 1 60 0 1\n");
  const double gt[6] = {0, 10, 0, 80, 0, -10};
  write_raster(s / "t\n9 9 9\x1b[2J.tif", 10, 8, gt);
  const std::vector<std::string> grid = {"--bounds", "0", "0", "100", "80", "--cell", "10"};
  auto run = [&](std::vector<std::string> a, bool with_grid = true) {
    std::vector<std::string> all = {"--variogram", "0.1 1 60 0 1", "--radius", "50"};
    if (with_grid) all.insert(all.end(), grid.begin(), grid.end());
    all.insert(all.end(), a.begin(), a.end());
    return all;
  };
  const NoteCase cases[] = {
      {"--where", run({"--where", "zinc IN (1,\n2,3,4, 5)", "p.csv", "deck.dat"}),
       "'$'\\n''2,3,4, 5)", 4},
      {"points file name", run({"p\n1 2 3.csv", "deck.dat"}), "p'$'\\n''1 2 3.csv"},
      {"layer name", run({"layer.geojson", "deck.dat"}), "samples'$'\\n''777 888 999"},
      {"field name", run({"--value", "zinc\n777 888 999", "field.geojson", "deck.dat"}),
       "zinc'$'\\n''777 888 999"},
      {"--variogram-from",
       {"--variogram-from", "vg\n1 2 3.txt", "--radius", "50", "--bounds", "0", "0", "100", "80",
        "--cell", "10", "p.csv", "deck.dat"},
       "vg'$'\\n''1 2 3.txt"},
      {"--like", run({"--like", "t\n9 9 9\x1b[2J.tif", "p.csv", "deck.dat"}, false),
       "t'$'\\n''9 9 9'$'\\033''[2J.tif"},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(s / "deck.dat");
    const auto r = run_deck(s.dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string deck = test::read_file(s / "deck.dat");
    EXPECT_EQ(lines_of(deck), 5 + c.data) << deck;
    EXPECT_FALSE(has_control(deck)) << deck;
    EXPECT_NE(deck.find(c.note_text), std::string::npos) << deck;
    const auto check = run_deck(s.dir, {"--check", "deck.dat"});
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string data = "lines 6-" + std::to_string(5 + c.data) + ": " +
                             std::to_string(c.data) + " data";
    EXPECT_NE(check.out.find(data), std::string::npos) << check.out;
  }
}

// --check shows the text where a read failed: a deck's bytes never reach the
// terminal raw.
TEST(HostileCheck, TheTextOfAFailedReadIsQuotedAsNamesAre) {
  Scratch s;
  test::write_file(s / "deck.dat", "1\n0.5 2 100 0 1\n16 50\n\x1b]0;owned\x07\x1b[2J\n");
  const auto r = run_deck(s.dir, {"--check", "deck.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(has_control(r.out)) << r.out;
  EXPECT_NE(r.out.find("line 4, column 1-14: \"''$'\\033'']0;owned'$'\\a\\033''[2J'\" in ISTAT\n"),
            std::string::npos)
      << r.out;
}

// The largest count of rows or of columns the deck holds: every node's
// shift in float is looked at (2^31 of them, seconds in an optimised build:
// skipped where the arithmetic is slowed down many times over).
TEST(HostileSizes, TheLargestRowOrColumnCountIsWrittenAndEnds) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(DRIFTKRIG_SOFT_EXTENDED)
  GTEST_SKIP() << "2^31 nodes looked at: only in the optimised build";
#endif
  Scratch s;
  test::write_file(s / "p.csv", "x,y,zinc\n1,0.5,1\n2,0.5,2\n3,0.5,4\n");
  struct Case {
    std::vector<std::string> bounds;
    const char* record;
  } cases[] = {
      {{"0", "0", "2147483647", "1"}, "1 2147483647 1 2147483648 1 1 "},
      {{"0", "0", "1", "2147483647"}, "2147483647 1 2147483648 1 1 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::filesystem::remove(s / "deck.dat");
    std::vector<std::string> args = {"--variogram", "0 1 10 0 1", "--radius", "5", "--bounds"};
    args.insert(args.end(), c.bounds.begin(), c.bounds.end());
    args.insert(args.end(), {"--cell", "1", "p.csv", "deck.dat"});
    test::RunOptions o;
    o.program = "/bin/sh";
    args.insert(args.begin(), {"-c", "SOURCE_DATE_EPOCH=0 exec timeout 120 \"$0\" \"$@\"", DECK_BIN});
    const auto r = test::run_program_with(s.dir, args, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(test::read_file(s / "deck.dat").find("\n" + std::string(c.record)), std::string::npos);
  }
}

}  // namespace
}  // namespace dk::deckgen::testing
