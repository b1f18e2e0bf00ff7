// driftkrig-deck --check: what each read took and where, the first error
// with its place and text, hints, and the deck left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "deckgen/fixtures.h"

namespace dk::deckgen::testing {
namespace {

// One deck with the exit status and the complete standard output expected for it, hints included.
struct CheckCase {
  const char* name;
  const char* deck;
  int status;
  const char* out;
};

// The fifth case needs more than double precision. DX is held as 1 + 2^-23, so NCOL times DX is
// 2147483903 - 2^-23, which a double rounds to 2147483903. The left edge would then be 1, just
// touching the datum at x = 1. The exact edge is 1 + 2^-23, printed as 1.0000001, which leaves the
// datum outside and calls for the hint.
TEST(Check, EachReadWithItsPlaceTheFirstErrorAndTheHints) {
  const CheckCase cases[] = {
      {"RATIO left out of line 2", "2\n0.5 2 100 0\n16 50\n0\n3 4 30 40 10 10\n1.5 5 5\n", 1,
       "line 1, column 1: IOPT = 2 (grid estimation)\n"
       "lines 2-3: NUGGET = 0.5, SILL = 2, RANGE = 100, ANGLE = 0, RATIO = 16\n"
       "lines 4-5: NCLOSE = 0, RADIUS = 3\n"
       "line 6, column 1-3: \"1.5\" in ISTAT\n"
       "driftkrig fails on this deck: run-time error F6101: READ(deck.dat): invalid integer\n"
       "hint: the variogram record took its values from lines 2-3: a value missing on line 2 is "
       "taken from the next line, and every later read starts a line late\n"
       "hint: NCLOSE RADIUS took its values from lines 4-5: a value missing on line 4 is taken "
       "from the next line, and every later read starts a line late\n"
       "hint: ISTAT wants an integer here, and \"1.5\" is a real: a value pulled from another "
       "line?\n"},
      {"a typo in a data record", "1\n0.5 2 100 0 1\n50 50\n1\n1.5 5 5\n2.5 1.2.3 25\n", 1,
       "line 1, column 1: IOPT = 1 (cross-validation)\n"
       "line 2, column 1-13: NUGGET = 0.5, SILL = 2, RANGE = 100, ANGLE = 0, RATIO = 1\n"
       "line 3, column 1-5: NCLOSE = 50, RADIUS = 50\n"
       "line 4, column 1: ISTAT = 1\n"
       "line 6, column 5-9: \"1.2.3\" in data record 2 (VALUE Y X)\n"
       "driftkrig fails on this deck: run-time error F6103: READ(deck.dat): invalid real\n"
       "hint: NCLOSE 50 is above 30: driftkrig lowers it to 30\n"},
      {"the deck ends in the grid record", "2\n0.5 2 100 0 1\n16 50\n0\n3 4 30 40 10\n", 1,
       "line 1, column 1: IOPT = 2 (grid estimation)\n"
       "line 2, column 1-13: NUGGET = 0.5, SILL = 2, RANGE = 100, ANGLE = 0, RATIO = 1\n"
       "line 3, column 1-5: NCLOSE = 16, RADIUS = 50\n"
       "line 4, column 1: ISTAT = 0\n"
       "line 5: the deck ends while the grid record (NROW NCOL YTOP XRIGHT DY DX) still needs "
       "values\n"
       "driftkrig fails on this deck: run-time error F6501: READ(deck.dat): end of file "
       "encountered\n"},
      {"a grid away from the data and a short radius",
       "2\n0.5 2 100 0 1\n16 1\n0\n3 4 300 400 10 10\n1.5 5 5\n2.5 15 25\n3 9 9\n", 0,
       "line 1, column 1: IOPT = 2 (grid estimation)\n"
       "line 2, column 1-13: NUGGET = 0.5, SILL = 2, RANGE = 100, ANGLE = 0, RATIO = 1\n"
       "line 3, column 1-4: NCLOSE = 16, RADIUS = 1\n"
       "line 4, column 1: ISTAT = 0\n"
       "line 5, column 1-17: NROW = 3, NCOL = 4, YTOP = 300, XRIGHT = 400, DY = 10, DX = 10\n"
       "lines 6-8: 3 data, x from 5 to 25, y from 5 to 15\n"
       "NMIN = 2; NCLOSE as used = 16\n"
       "nodes: row 1, column 1 at x = 365, y = 295; row 3, column 4 at x = 395, y = 275\n"
       "driftkrig reads this deck\n"
       "hint: the grid's cells (x 360 to 400, y 270 to 300) hold none of the data: YTOP is the "
       "top edge and XRIGHT the right edge, in the data's coordinates\n"
       "hint: RADIUS 1 is shorter than the data's spacing in the anisotropic distance (median "
       "nearest neighbour 5.656854 with ANGLE 0 and RATIO 1): most points find too few data\n"},
      {"cell edges where NCOL times DX is not exact in double",
       "2\n0 1 10 0 1\n16 50\n0\n1 2147483647 1 2147483904 1 1.00000012\n5 0.5 1\n", 0,
       "line 1, column 1: IOPT = 2 (grid estimation)\n"
       "line 2, column 1-10: NUGGET = 0, SILL = 1, RANGE = 10, ANGLE = 0, RATIO = 1\n"
       "line 3, column 1-5: NCLOSE = 16, RADIUS = 50\n"
       "line 4, column 1: ISTAT = 0\n"
       "line 5, column 1-38: NROW = 1, NCOL = 2147483647, YTOP = 1, XRIGHT = 2147483904, "
       "DY = 1, DX = 1.0000001\n"
       "line 6, column 1-7: 1 data, x from 1 to 1, y from 0.5 to 0.5\n"
       "NMIN = 2; NCLOSE as used = 16\n"
       "nodes: row 1, column 1 at x = 1.5000002, y = 0.5; row 1, column 2147483647 at "
       "x = 2147483904, y = 0.5\n"
       "driftkrig reads this deck\n"
       "hint: the grid's cells (x 1.0000001 to 2147483904, y 0 to 1) hold none of the data: "
       "YTOP is the top edge and XRIGHT the right edge, in the data's coordinates\n"},
      {"a record run on into the next line, NCLOSE raised",
       "1\n0 1 10 0 1\n2 50\n1\n1.5 5\n5\n2.5 15 25\n3 9 9\n", 0,
       "line 1, column 1: IOPT = 1 (cross-validation)\n"
       "line 2, column 1-10: NUGGET = 0, SILL = 1, RANGE = 10, ANGLE = 0, RATIO = 1\n"
       "line 3, column 1-4: NCLOSE = 2, RADIUS = 50\n"
       "line 4, column 1: ISTAT = 1\n"
       "lines 5-8: 3 data, x from 5 to 25, y from 5 to 15\n"
       "NMIN = 3; NCLOSE as used = 4\n"
       "driftkrig reads this deck\n"
       "hint: 1 data record runs across lines (the first at line 5): a record short of a value "
       "takes the next line's first\n"
       "hint: NCLOSE is raised to 4, one above NMIN = ISTAT^2 + 2 = 3\n"},
      {"a drift order that takes NCLOSE past the neighbour limit, refused before the data",
       "1\n0.5 2 100 0 1\n16 50\n7\n1.5 5 x\n", 1,
       "line 1, column 1: IOPT = 1 (cross-validation)\n"
       "line 2, column 1-13: NUGGET = 0.5, SILL = 2, RANGE = 100, ANGLE = 0, RATIO = 1\n"
       "line 3, column 1-5: NCLOSE = 16, RADIUS = 50\n"
       "line 4, column 1: ISTAT = 7\n"
       "NMIN = 51; NCLOSE as used = 52\n"
       "driftkrig fails on this deck: deck refused: NCLOSE = 52 (after adjustment for drift "
       "order ISTAT = 7) is outside the limit of 1 to 49 neighbours\n"},
      {"neither mode", "3\nanything\n", 0,
       "line 1, column 1: IOPT = 3\n"
       "IOPT is neither 1 nor 2: driftkrig stops at once, reading nothing more\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that the listing below shows only what this run left.
    Scratch s;
    test::write_file(s / "deck.dat", c.deck);
    // Taken after the deck is written and before the run, to compare the modification times
    // afterwards.
    struct stat before {};
    ::stat((s / "deck.dat").c_str(), &before);
    const auto r = run_deck(s.dir, {"--check", "deck.dat"});
    EXPECT_EQ(r.status, c.status);
    // The whole text is compared, so a changed word, number or order of lines in the check's
    // output has to be changed in the cases too.
    EXPECT_BYTES(c.out, r.out);
    // A deck that driftkrig would fail on is still a finished check: the verdict goes to standard
    // output and only the status tells it apart.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::read_file(s / "deck.dat"), c.deck);
    // Nothing else may appear in the directory, such as a temporary file or a GRID.OUT.
    EXPECT_EQ(files_in(s.dir), std::vector<std::string>{"deck.dat"});
    struct stat after {};
    ::stat((s / "deck.dat").c_str(), &after);
    // The contents alone would not show a deck rewritten with the same bytes; the time, compared
    // to the nanosecond, does.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

// With no deck to check, the message goes to standard error under the program's own name, unlike
// the verdict on a deck that was read.
TEST(Check, AMissingDeckIsAFailureAndIsNotCreated) {
  Scratch s;
  const auto r = run_deck(s.dir, {"--check", "nope.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "driftkrig-deck: nope.dat: No such file or directory\n");
  EXPECT_TRUE(files_in(s.dir).empty());
}

TEST(Check, ALeftoverGridOutAndCoarseFloatCoordinatesAreHinted) {
  Scratch s;
  // An empty file is enough: the hint depends on the name being there, not on what it holds.
  test::write_file(s / "GRID.OUT", "");
  // Between 2^22 and 2^23 neighbouring float32 values are 0.5 apart, and the largest data
  // coordinate, 5000003, lies in that range. The grid's YTOP of 5000010 is larger but is not the
  // number the hint gives.
  test::write_file(s / "deck.dat",
                   "2\n0 1 10 0 1\n16 50\n0\n1 1 5000010 500010 10 10\n"
                   "1 5000001 500001\n2 5000002 500002\n3 5000003 500003\n");
  const auto r = run_deck(s.dir, {"--check", "deck.dat"});
  // Hints do not change the status: the deck itself can be read.
  EXPECT_EQ(r.status, 0);
  // Only the two hints are looked for, so other lines of the output may change without touching
  // this test.
  EXPECT_NE(r.out.find("hint: GRID.OUT exists in the current directory: a grid run refuses to "
                       "start until it is removed (a failed run leaves it behind)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("hint: coordinates up to 5000003 are held in float32 to 0.5, coarse"),
            std::string::npos)
      << r.out;
}

// A deck that can be read only once (a pipe): checked from the one read,
// with the same text as from a file.
TEST(Check, ADeckFromAPipeIsReadOnce) {
  Scratch s;
  test::write_file(s / "deck.dat",
                   "1    origin 100 200\n0.5 2 100 0 1\n16 50\n0\n1.5 5 5\n2.5 15 25\n3 9 9\n");
  // The run on the plain file gives the text that the piped run has to match, so it must succeed
  // first.
  const auto file = run_deck(s.dir, {"--check", "deck.dat"});
  ASSERT_EQ(file.status, 0) << file.out;
  test::RunOptions o;
  o.program = "/bin/sh";
  // The argument after the command string becomes $0 in the shell, which passes the program's path
  // without quoting it into the command. The pipeline's status is that of its last command, so the
  // status checked below is the deck program's and not cat's.
  const auto piped = test::run_program_with(
      s.dir, {"-c", "cat deck.dat | \"$0\" --check /dev/stdin", DECK_BIN}, o);
  EXPECT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(piped.out, file.out);
  EXPECT_EQ(piped.err, "");
}

// What goes to standard output counts: a device that takes nothing is a
// failure, for --help and --version as for the check's text.
TEST(Check, AStandardOutputThatTakesNothingIsAFailure) {
  // The records are ones a check accepts, so a status of 1 can only come from the output.
  Scratch s;
  const std::string deck = "1\n0.5 2 100 0 1\n16 50\n0\n1.5 5 5\n2.5 15 25\n3 9 9\n";
  test::write_file(s / "deck.dat", deck);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--check", "deck.dat"}}) {
    SCOPED_TRACE(args[0]);
    test::RunOptions o;
    o.program = DECK_BIN;
    // Every write to /dev/full fails with "No space left on device". Short text can sit in a
    // buffer until it is flushed, so the program has to look at the result of the flush as well,
    // or it would end with status 0.
    o.stdout_path = "/dev/full";
    const auto r = test::run_program_with(s.dir, args, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "driftkrig-deck: write error on standard output: No space left on device\n");
    // The failure must not cost the user the deck, nor leave another file beside it.
    EXPECT_EQ(test::read_file(s / "deck.dat"), deck);
    EXPECT_EQ(files_in(s.dir), std::vector<std::string>{"deck.dat"});
  }
}

}  // namespace
}  // namespace dk::deckgen::testing
