// Hostile input to driftkrig-deck: text that would break a deck's lines or
// drive a terminal, and sizes at the edge of what the deck can count.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "deckgen/fixtures.h"

namespace dk::deckgen::testing {
namespace {

// to_string gives six decimals, so 5 is first "5.000000", then "5." and finally "5". The decimal
// point stops the trimming, so 10 keeps its own zero.
std::string num(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// The twelve points as GeoJSON, with the layer and the value field named as
// given (JSON escapes allowed in both).
std::string geojson(const std::string& layer, const std::string& field) {
  // The names go in as they are, so a backslash and n in the argument reach the file as a JSON
  // escape, which the JSON parser turns into a real line end.
  std::string t = "{\"type\":\"FeatureCollection\",\"name\":\"" + layer + "\",\"features\":[";
  bool first = true;
  for (const Sample& p : twelve_points()) {
    t += std::string(first ? "" : ",") + "{\"type\":\"Feature\",\"properties\":{\"" + field +
         "\":" + p.value + "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + num(p.x) + "," +
         num(p.y) + "]}}";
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

// Line ends are allowed; tabs are not. The cast matters where char is signed: without it, bytes
// from 0x80 up, as in UTF-8 text, would be negative and count as control characters.
bool has_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
  });
}

// One source of note text, with the full command line that uses it.
struct NoteCase {
  const char* name;
  std::vector<std::string> args;
  const char* note_text;  // shows in the deck, escaped
  // The data records the deck should hold: all twelve points unless a filter drops some.
  int data = 12;
};

// Every text a note copies (a filter, the names of a layer, a field and the
// files read) may hold line ends: none of it may become a deck line.
TEST(HostileNotes, LineEndsAndControlCharactersInEveryNoteSourceStayInTheirNote) {
  Scratch s;
  test::write_file(s / "p.csv", csv());
  // The text after the line end looks like a line of numbers, so if it escaped from the note it
  // could pass for a deck record.
  test::write_file(s / "p\n1 2 3.csv", csv());
  test::write_file(s / "layer.geojson", geojson("samples\\n777 888 999", "zinc"));
  test::write_file(s / "field.geojson", geojson("samples", "zinc\\n777 888 999"));
  test::write_file(s / "vg\n1 2 3.txt", "0.1 1 60 0 1\n");
  // 10 x 8 cells of size 10 cover [0, 100] x [0, 80], the same area and cell as the --bounds grid
  // below.
  const double gt[6] = {0, 10, 0, 80, 0, -10};
  write_raster(s / "t\n9 9 9\x1b[2J.tif", 10, 8, gt);
  const std::vector<std::string> grid = {"--bounds", "0", "0", "100", "80", "--cell", "10"};
  // Adds the options the cases share. The --like case passes false because its template takes the
  // place of --bounds and --cell.
  auto run = [&](std::vector<std::string> a, bool with_grid = true) {
    std::vector<std::string> all = {"--variogram", "0.1 1 60 0 1", "--radius", "50"};
    if (with_grid) all.insert(all.end(), grid.begin(), grid.end());
    all.insert(all.end(), a.begin(), a.end());
    return all;
  };
  // The expected texts are in shell quoting: the single quote closes, the control character stands
  // as $'\n' or $'\033', and the quote opens again. The filter keeps four points, those with the
  // values 1, 2, 3 and 4, since none of the twelve is 5.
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
    // The cases share one output name and do not pass --force, and a deck left from the case
    // before could satisfy the checks below.
    std::filesystem::remove(s / "deck.dat");
    const auto r = run_deck(s.dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string deck = test::read_file(s / "deck.dat");
    // Five lines come before the data, so twelve points make 17 lines. A line end that got out of
    // its note would raise the count.
    EXPECT_EQ(lines_of(deck), 5 + c.data) << deck;
    EXPECT_FALSE(has_control(deck)) << deck;
    EXPECT_NE(deck.find(c.note_text), std::string::npos) << deck;
    const auto check = run_deck(s.dir, {"--check", "deck.dat"});
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string data =
        "lines 6-" + std::to_string(5 + c.data) + ": " + std::to_string(c.data) + " data";
    EXPECT_NE(check.out.find(data), std::string::npos) << check.out;
  }
}

// --check shows the text where a read failed: a deck's bytes never reach the
// terminal raw.
TEST(HostileCheck, TheTextOfAFailedReadIsQuotedAsNamesAre) {
  Scratch s;
  // The fourth line holds the terminal sequences for setting a window title and clearing the
  // screen. It is 14 bytes long, which is the column range 1-14 expected in the message.
  test::write_file(s / "deck.dat", "1\n0.5 2 100 0 1\n16 50\n\x1b]0;owned\x07\x1b[2J\n");
  const auto r = run_deck(s.dir, {"--check", "deck.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(has_control(r.out)) << r.out;
  // Neighbouring control characters share one $'...' group, so the bell and the escape after it
  // appear together as $'\a\033'.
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
  // With a cell of 1 the bounds give 2147483647 columns, then as many rows, the largest 32-bit
  // signed count. The 2147483648 in the records is what that number rounds to in float32, whose
  // step just below 2^31 is 128.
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
    // In sh -c the first word after the script is $0, here the binary, and the rest are "$@", so
    // no argument is parsed by the shell again. If the run takes over 120 seconds, timeout ends it
    // with a non-zero status and the test fails instead of hanging.
    args.insert(args.begin(),
                {"-c", "SOURCE_DATE_EPOCH=0 exec timeout 120 \"$0\" \"$@\"", DECK_BIN});
    const auto r = test::run_program_with(s.dir, args, o);
    ASSERT_EQ(r.status, 0) << r.err;
    // The line end in front ties the match to the start of a line, so the numbers cannot be found
    // in the middle of another record.
    EXPECT_NE(test::read_file(s / "deck.dat").find("\n" + std::string(c.record)),
              std::string::npos);
  }
}

// Runs with an environment of their own (SOURCE_DATE_EPOCH), through sh.
test::RunResult run_deck_with_env(const std::string& dir, const std::string& env,
                                  std::vector<std::string> args) {
  test::RunOptions o;
  o.program = "/bin/sh";
  // env is pasted into the script unquoted, so it may be an assignment for the program or a whole
  // command such as "unset VAR;". Going through sh also avoids run_deck, which would set
  // SOURCE_DATE_EPOCH to 0.
  args.insert(args.begin(), {"-c", env + " exec \"$0\" \"$@\"", DECK_BIN});
  return test::run_program_with(dir, args, o);
}

// One run and its whole outcome. With an empty env the case goes through run_deck, whose
// SOURCE_DATE_EPOCH of 0 raises no date warning.
struct MessageCase {
  const char* name;
  std::string env;  // "VAR=value" or ""
  std::vector<std::string> args;
  int status;
  // Compared in full, so an extra or a missing warning fails the case.
  std::string err;  // all of standard error
};

// Values at and beyond float32's edge, and the small faults of messages:
// each names what is wrong with the option, feature or coordinate it is.
TEST(HostileMessages, EachSaysWhatIsWrongWhereItIs) {
  Scratch s;
  test::write_file(s / "p.csv", "x,y,zinc\n1,0.5,1\n2,0.5,2\n3,0.5,4\n");
  test::write_file(s / "beyond.csv", "x,y,zinc\n1e39,0.5,1\n2,0.5,2\n3,0.5,4\n");
  // Both x values fit in a float32, whose largest is about 3.4028235e38, but their difference of
  // 6e38 does not.
  test::write_file(s / "wide.csv", "x,y,zinc\n3e38,0.5,1\n-3e38,0.5,2\n3,0.5,4\n");
  // Just inside the float32 range, where neighbouring floats are 2^104 apart: the 2.02824096e+31
  // in the expected warning.
  test::write_file(s / "fmax.csv", "x,y,zinc\n3.4028234e38,0.5,1\n2,0.5,2\n3,0.5,4\n");
  // Already at the lower-left origin (0 0): --origin auto would move nothing.
  test::write_file(s / "near.csv", "x,y,zinc\n0,0.5,1\n1e7,0.5,2\n10000000.5,0.5,4\n");
  // Thirty distinct points off a single line, all with the value 5. Their case gives no
  // --variogram, so the program has to derive a model from values that have no variance.
  std::string flat = "x,y,zinc\n";
  for (int i = 1; i <= 30; ++i)
    flat += std::to_string(i) + "," + std::to_string(i * 7 % 13) + ",5\n";
  test::write_file(s / "flat.csv", flat);
  const std::string v = "0 1 10 0 1";
  const std::string p = "driftkrig-deck: ";
  // Status 2 marks an unusable option value, 1 an input that cannot become a deck, and 0 a deck
  // written, with or without warnings. In near.csv floats are 1 apart around 1e7, so 10000000.5
  // rounds to 10000000 and features 2 and 3 coincide.
  const MessageCase cases[] = {
      {"a coordinate beyond float32",
       "",
       {"--cv", "--variogram", v, "--radius", "5", "beyond.csv", "o.dat"},
       1,
       p + "feature 1: x = 1e+39 lies beyond the float32 range of the deck\n"},
      {"beyond it after the origin",
       "",
       {"--cv", "--variogram", v, "--radius", "5", "--origin", "1e300", "0", "p.csv", "o.dat"},
       1,
       p + "feature 1: x = -1e+300 (relative to the origin) lies beyond the float32 range of the deck\n"},
      {"a default radius beyond float32",
       "",
       {"--cv", "--variogram", v, "wide.csv", "o.dat"},
       1,
       p + "the distances between the points overflow the float32 range, so no RADIUS can be "
           "suggested: give --radius\n"},
      {"a radius that is 0 as a float",
       "",
       {"--cv", "--variogram", v, "--radius", "1e-50", "p.csv", "o.dat"},
       2,
       p + "--radius 1e-50 is 0 as a float (the smallest is about 1.4e-45)\n"
           "Try 'driftkrig-deck --help' for more information.\n"},
      {"coordinates at the largest float",
       "",
       {"--cv", "--variogram", v, "--radius", "5", "fmax.csv", "o.dat"},
       0,
       p + "warning: coordinates up to 3.4028234e+38 are held in float32 to 2.02824096e+31, more than "
           "1/100 of the smallest distance between points (1); --origin auto (origin 2 0) writes them "
           "relative to the lower-left corner\n"},
      {"no origin named where it moves nothing",
       "",
       {"--cv", "--variogram", v, "--radius", "5", "near.csv", "o.dat"},
       0,
       p +
           "warning: coordinates up to 10000000.5 are held in float32 to 1, more than 1/100 of the "
           "smallest distance between points (0.5)\n" +
           p +
           "warning: 1 pair of distinct points become one location in float32 (first: features 2 "
           "and 3)\n"},
      {"a missing points file",
       "",
       {"--cv", "--variogram", v, "--radius", "5", "nope.csv", "o.dat"},
       1,
       p + "nope.csv: No such file or directory\n"},
      {"SOURCE_DATE_EPOCH not a number",
       "SOURCE_DATE_EPOCH=abc",
       {"--cv", "--variogram", v, "--radius", "5", "p.csv", "o.dat"},
       0,
       p + "warning: SOURCE_DATE_EPOCH 'abc' is not a count of seconds since 1970 (up to the year "
           "9999): ignored\n"},
      {"SOURCE_DATE_EPOCH beyond the year 9999",
       "SOURCE_DATE_EPOCH=99999999999999999",
       {"--cv", "--variogram", v, "--radius", "5", "p.csv", "o.dat"},
       0,
       p + "warning: SOURCE_DATE_EPOCH '99999999999999999' is not a count of seconds since 1970 (up "
           "to the year 9999): ignored\n"},
      {"values that do not vary",
       "SOURCE_DATE_EPOCH=0",
       {"--cv", "--radius", "5", "flat.csv", "o.dat"},
       1,
       p + "flat.csv: every value is 5: with a variogram of zero every kriging system is singular; "
           "give a model with --variogram or --variogram-from\n"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed so that the existence check below speaks of this run alone, and so that a case
    // expected to succeed does not meet an existing output.
    std::filesystem::remove(s / "o.dat");
    const auto r =
        c.env.empty() ? run_deck(s.dir, c.args) : run_deck_with_env(s.dir, c.env, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // A failing run must leave no output file behind.
    EXPECT_EQ(std::filesystem::exists(s / "o.dat"), c.status == 0);
  }
  // An ignored SOURCE_DATE_EPOCH gives today's date, as none does.
  const auto none =
      run_deck_with_env(s.dir, "unset SOURCE_DATE_EPOCH;",
                        {"--cv", "--force", "--variogram", v, "--radius", "5", "p.csv", "a.dat"});
  const auto bad =
      run_deck_with_env(s.dir, "SOURCE_DATE_EPOCH=abc",
                        {"--cv", "--force", "--variogram", v, "--radius", "5", "p.csv", "b.dat"});
  ASSERT_EQ(none.status, 0);
  ASSERT_EQ(bad.status, 0);
  // The other run has to unset the variable explicitly, because earlier run_deck calls left it at
  // 0 in this process and the shell inherits that.
  EXPECT_EQ(test::read_file(s / "a.dat"), test::read_file(s / "b.dat"));
}

// Points in degrees are worth a word; reprojected, they are not.
TEST(HostileMessages, PointsInAGeographicCrsAreNamedSo) {
  Scratch s;
  // The CRS is passed here because write_layer would otherwise label the degrees as EPSG:32631.
  write_layer(s / "geo.gpkg", "GPKG", {{3.0, 45.0, "1"}, {3.01, 45.02, "2"}, {3.02, 45.01, "3"}},
              "EPSG:4326");
  const auto r = run_deck(s.dir, {"--cv", "--value", "zinc", "--variogram", "0 1 0.1 0 1",
                                  "--radius", "0.1", "geo.gpkg", "o.dat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "driftkrig-deck: warning: the points are in a geographic CRS (EPSG:4326): "
            "distances, RANGE and RADIUS are then in degrees, unequal on the ground; --t_srs "
            "reprojects them to a projected CRS\n");
  // The same points in metres, so the variogram and the radius are given in metres too. The
  // closest pair is then over a kilometre apart, far more than 100 float steps of 0.5, so no
  // precision warning is due either and standard error stays empty.
  const auto projected =
      run_deck(s.dir, {"--cv", "--value", "zinc", "--variogram", "0 1 100 0 1", "--radius", "5000",
                       "--t_srs", "EPSG:32631", "geo.gpkg", "p.dat"});
  EXPECT_EQ(projected.status, 0);
  EXPECT_EQ(projected.err, "");
}

// --force keeps the mode of the file it replaces.
TEST(HostileMessages, AReplacedFileKeepsItsMode) {
  Scratch s;
  test::write_file(s / "p.csv", "x,y,zinc\n1,0.5,1\n2,0.5,2\n3,0.5,4\n");
  test::write_file(s / "o.dat", "mine\n");
  // 0600 is narrower than the mode a new file usually gets, so a replacement created with default
  // permissions would show.
  ASSERT_EQ(::chmod((s / "o.dat").c_str(), 0600), 0);
  const auto r = run_deck(
      s.dir, {"--cv", "--force", "--variogram", "0 1 10 0 1", "--radius", "5", "p.csv", "o.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat((s / "o.dat").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Shows that the file really was replaced; an untouched file would keep its mode as well.
  EXPECT_NE(test::read_file(s / "o.dat"), "mine\n");
}

// --check: coordinates whose distances overflow are said to, not the
// anisotropy of ANGLE 0 and RATIO 1.
TEST(HostileCheck, OverflowingDistancesAreNotBlamedOnTheAnisotropy) {
  Scratch s;
  // ANGLE 0 and RATIO 1 are the last two numbers of the second line, so there is no anisotropy to
  // blame. Each coordinate fits in a float, but 3e38 and -3e38 lie 6e38 apart, beyond its range.
  test::write_file(s / "deck.dat", "1\n0 1 10 0 1\n16 50\n0\n1 0 3e38\n2 0 -3e38\n3 0 0\n");
  const auto r = run_deck(s.dir, {"--check", "deck.dat"});
  EXPECT_EQ(r.out.find("anisotropic distance cannot be formed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hint: the distances between the data overflow the float range"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace dk::deckgen::testing
