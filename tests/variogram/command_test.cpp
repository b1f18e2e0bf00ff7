// driftkrig-variogram run on small decks: stdout, stderr, exit status and
// files byte for byte.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "e2e/run_binary.h"

namespace dk::test {
namespace {

// A 4 x 4 lattice of unit spacing, VALUE = x.
std::string lattice_data(const std::string& line_end = "\n") {
  // A record is value, y, x, as in deck(); the first and last columns are both x here. The rows
  // run along x first: "0.0 0.0 0.0", then "1.0 0.0 1.0", 16 in all.
  std::string d;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      d += std::to_string(x) + ".0 " + std::to_string(y) + ".0 " + std::to_string(x) + ".0" +
           line_end;
  return d;
}

// ISTAT 0.
std::string lattice_deck() { return "1\n0.1 1.0 5.0 0.0 1.0\n10 5.0\n0\n" + lattice_data(); }

std::set<std::string> listing(const std::string& dir) {
  const std::vector<std::string> names = names_in(dir);
  return {names.begin(), names.end()};
}

// Gives each test a fresh directory that holds just lattice.dat and runs the program in it. Tests
// can therefore pass bare file names, expect the same bare names in messages, and compare the
// whole listing to find files that should not be there.
class VariogramCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    write_file(dir_ + "/lattice.dat", lattice_deck());
  }
  void TearDown() override { remove_tree(dir_); }
  RunResult run(const std::vector<std::string>& args) { return run_program_in(dir_, args); }
  std::string dir_;
};

// The figures can be checked by hand. Lag 1 has 12 pairs along x, each with half the squared
// difference 0.5, and 12 along y with 0, so the mean is 0.25. Lag 2 has 18 diagonal pairs at 0.5,
// 8 along x at distance 2 with 2, and 8 along y with 0: 25/34 = 0.735294, at the mean distance (18
// x 1.41421 + 16 x 2)/34 = 1.68988. A pair at exactly distance 1 belongs to lag 1, so a lag
// includes its upper end. The text stops at "Model ", before the fit.
const char kLatticeTables[] =
    "Deck lattice.dat: 16 data\n"
    "Drift: ISTAT 0: the values less their mean\n"
    "Lags: cutoff 2, 2 lags of width 1\n"
    "Directions: 0 45 90 135, tolerance 22.5 degrees\n"
    "Pairs at distance 0: 0\n"
    "\n"
    "Direction all\n"
    " lag        pairs      distance  semivariance\n"
    "   1           24             1          0.25\n"
    "   2           34       1.68988      0.735294\n"
    "\n"
    "Direction 0 (-22.5 to 22.5)\n"
    " lag        pairs      distance  semivariance\n"
    "   1           12             1           0.5\n"
    "   2            8             2             2\n"
    "\n"
    "Direction 45 (22.5 to 67.5)\n"
    " lag        pairs      distance  semivariance\n"
    "   1            0             -             -\n"
    "   2            9       1.41421           0.5\n"
    "\n"
    "Direction 90 (67.5 to 112.5)\n"
    " lag        pairs      distance  semivariance\n"
    "   1           12             1             0\n"
    "   2            8             2             0\n"
    "\n"
    "Direction 135 (112.5 to 157.5)\n"
    " lag        pairs      distance  semivariance\n"
    "   1            0             -             -\n"
    "   2            9       1.41421           0.5\n"
    "\n"
    "Model ";

// Checks one run's report and CSV against the same lags, then that --record gives the line that
// the full report shows.
TEST_F(VariogramCommand, LagTablesAndCsv) {
  // The arguments mix "--cutoff 2", "--width=1" and an option after the deck, so all three ways of
  // writing them have to parse alike.
  const RunResult r = run({"--cutoff", "2", "--width=1", "lattice.dat", "--table", "lags.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES("", r.err);
  // sizeof counts the literal's closing zero byte, hence the 1 taken off; the report is compared
  // up to there and no further.
  EXPECT_BYTES(kLatticeTables, r.out.substr(0, sizeof kLatticeTables - 1));
  // The CSV carries more digits than the report and leaves a field empty where the report prints
  // "-". Row "all,0" counts the pairs at distance 0. Directions 45 and 135 both average nine
  // distances of the square root of 2 but differ in the last digit through rounding, so a change
  // in how the sums are built can fail here.
  EXPECT_BYTES(
      "direction,lag,pairs,distance,semivariance\n"
      "all,0,0,,\n"
      "all,1,24,1,0.25\n"
      "all,2,34,1.6898777683151682,0.7352941176470589\n"
      "0,1,12,1,0.5\n"
      "0,2,8,2,2\n"
      "45,1,0,,\n"
      "45,2,9,1.4142135623730951,0.5\n"
      "90,1,12,1,0\n"
      "90,2,8,2,0\n"
      "135,1,0,,\n"
      "135,2,9,1.4142135623730954,0.5\n",
      read_file(dir_ + "/lags.csv"));
  // --record prints the report's record line, alone.
  const RunResult rec = run({"--cutoff", "2", "--width", "1", "--record", "lattice.dat"});
  EXPECT_EQ(rec.status, 0);
  const std::string title = "Variogram record (NUGGET SILL RANGE ANGLE RATIO):\n";
  const std::size_t at = r.out.find(title) + title.size();
  // The newline is kept in the piece cut from the report, because the output of --record ends with
  // one.
  EXPECT_BYTES(r.out.substr(at, r.out.find('\n', at) + 1 - at), rec.out);
}

// The example deck: the fitted record in the report reads back through
// --deck-out --keep-search, which changes the variogram line and nothing else.
TEST_F(VariogramCommand, DeckOutKeepsEveryOtherByte) {
  struct Case {
    std::string deck, head, tail;  // the record line is head + RECORD + tail
  };
  const std::string data = "16 30.9\r\n1\r\n" + lattice_data("\r\n");
  const Case cases[] = {
      {"1\n0.1 1.0 5.0 0.0 1.0\n10 5.0\n0\n", "1\n", "\n10 5.0\n0\n"},
      // CR LF line ends, a blank line and an indent before, a note after.
      {"1\r\n\r\n  0.1 1.0 5.0 0.0 1.0   NUGGET SILL RANGE ANGLE RATIO\r\n" + data, "1\r\n\r\n  ",
       "   NUGGET SILL RANGE ANGLE RATIO\r\n" + data},
      // A record over three lines, and one cut short by a slash.
      {"1\n0.1 1.0\n5.0\n0.0 1.0\n10 5.0\n0\n", "1\n", "\n10 5.0\n0\n"},
      {"1\n0.1 1.0 5.0 / rest\n10 5.0\n0\n", "1\n", " rest\n10 5.0\n0\n"},
  };
  const std::string data_lines = lattice_data();
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck.substr(0, 40));
    const bool own_data = c.deck.find("16 30.9") != std::string::npos;
    const std::string deck = own_data ? c.deck : c.deck + data_lines;
    const std::string tail = own_data ? c.tail : c.tail + data_lines;
    const std::string in = "in" + std::to_string(k) + ".dat",
                      out = "out" + std::to_string(k++) + ".dat";
    write_file(dir_ + "/" + in, deck);
    const RunResult rec = run({"--record", "--cutoff", "2", "--keep-drift", in});
    ASSERT_EQ(rec.status, 0) << rec.err;
    const RunResult r =
        run({"--record", "--cutoff", "2", "--keep-drift", "--keep-search", "--deck-out", out, in});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES(rec.out, r.out);
    EXPECT_BYTES(c.head + rec.out.substr(0, rec.out.size() - 1) + tail,
                 read_file(dir_ + "/" + out));
    EXPECT_BYTES(deck, read_file(dir_ + "/" + in));
  }
}

// Without --keep-search, --deck-out puts the suggested search record in
// place of the deck's as well (both as the report prints them), with every
// other byte kept; a search record over two lines becomes one.
TEST_F(VariogramCommand, DeckOutWritesTheSuggestedSearch) {
  struct Case {
    std::string head, mid, tail;  // head + RECORD + mid + SEARCH + tail
    bool split = false;           // the deck's search record as "10\n5.0"
  };
  const Case cases[] = {
      {"1\n", "\n", "\n0\n" + lattice_data()},
      {"1\r\n  ", "  note\r\n\t", " search\r\n0\r\n" + lattice_data("\r\n")},
      {"1\n", "\n", "\n0\n" + lattice_data(), true},
  };
  const std::string vg_title = "Variogram record (NUGGET SILL RANGE ANGLE RATIO):\n";
  const std::string search_title = "Search record (NCLOSE RADIUS):\n";
  auto line_after = [](const std::string& text, const std::string& title) {
    const std::size_t at = text.find(title) + title.size();
    return text.substr(at, text.find('\n', at) - at);
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(k);
    const std::string in = "s" + std::to_string(k) + ".dat",
                      out = "t" + std::to_string(k++) + ".dat";
    write_file(dir_ + "/" + in,
               c.head + "0.1 1.0 5.0 0.0 1.0" + c.mid + (c.split ? "10\n5.0" : "10 5.0") + c.tail);
    const RunResult r = run({"--cutoff", "2", "--no-compare", "--deck-out", out, in});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rec = line_after(r.out, vg_title), search = line_after(r.out, search_title);
    EXPECT_EQ(search.rfind("16 ", 0), 0u) << search;  // the rule's NCLOSE for ISTAT 0
    EXPECT_NE(search, "10 5.0");
    EXPECT_BYTES(c.head + rec + c.mid + search + c.tail, read_file(dir_ + "/" + out));
  }
}

// What was removed before the variogram, on line 2 of the report.
TEST_F(VariogramCommand, DriftNotes) {
  // The head stops before ISTAT, which each case adds as a line of its own.
  const std::string head = "1\n0.1 1.0 5.0 0.0 1.0\n10 5.0\n";
  struct Case {
    std::string istat;
    std::vector<std::string> extra;
    std::string line;
  };
  // An ISTAT outside 0..3 is no error at this point: the run must still exit 0 and say that the
  // values were used as they are. With --raw the deck's ISTAT 1 is set aside and the line no
  // longer mentions it.
  const Case cases[] = {
      {"0", {}, "Drift: ISTAT 0: the values less their mean"},
      {"2", {}, "Drift: ISTAT 2: residuals of a least-squares polynomial trend of order 2"},
      {"5", {}, "Drift: ISTAT 5 is outside 0..3: the values as they are"},
      {"-1", {}, "Drift: ISTAT -1 is outside 0..3: the values as they are"},
      {"1", {"--raw"}, "Drift: none (--raw): the values as they are"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write_file(dir_ + "/d.dat", head + c.istat + "\n" + lattice_data());
    std::vector<std::string> args{"--cutoff", "2", "d.dat"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t a = r.out.find('\n') + 1;
    EXPECT_BYTES(c.line, r.out.substr(a, r.out.find('\n', a) - a));
  }
}

// Goes through the outputs that name an existing file, with and without --force, and reads the old
// files back after the refusals. The steps share one directory, and old.csv is really replaced on
// the way, so their order matters.
TEST_F(VariogramCommand, OutputsAreNeverReplacedUnlessAsked) {
  write_file(dir_ + "/old.csv", "old");
  write_file(dir_ + "/old.dat", "old");
  RunResult r = run({"--table", "old.csv", "--cutoff", "2", "lattice.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("driftkrig-variogram: old.csv: file exists (use --force to replace it)\n", r.err);
  // An empty stdout shows that the refusal comes before any of the report is printed.
  EXPECT_BYTES("", r.out);
  EXPECT_BYTES("old", read_file(dir_ + "/old.csv"));
  r = run({"--table", "old.csv", "--force", "--cutoff", "2", "lattice.dat"});
  EXPECT_EQ(r.status, 0);
  // The start of the CSV header is enough to show that "old" was replaced; LagTablesAndCsv
  // compares the contents.
  EXPECT_EQ(read_file(dir_ + "/old.csv").rfind("direction,lag,", 0), 0u);
  // --force does not reach --deck-out, nor the deck itself.
  r = run({"--deck-out", "old.dat", "--force", "lattice.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("driftkrig-variogram: old.dat: file exists (--deck-out never replaces a file)\n",
               r.err);
  EXPECT_BYTES("old", read_file(dir_ + "/old.dat"));
  // The deck is named by another spelling, so comparing the two names as text would not find that
  // they are one file.
  r = run({"--deck-out", "./lattice.dat", "lattice.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("driftkrig-variogram: ./lattice.dat: is the deck itself\n", r.err);
  // --force allows replacing a file, yet the deck stays refused even when it is named as the
  // picture.
  r = run({"--png", "lattice.dat", "--force", "lattice.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("driftkrig-variogram: lattice.dat: is the deck itself\n", r.err);
  EXPECT_BYTES(lattice_deck(), read_file(dir_ + "/lattice.dat"));
  // The exact listing also catches a temporary file or a partly written output left behind by any
  // of the runs above.
  EXPECT_EQ(listing(dir_), (std::set<std::string>{"lattice.dat", "old.csv", "old.dat"}));
}

// The outputs are one set: two names of one file are refused before
// anything is written, --force or not, and so is anything but a regular
// file; a name is quoted in every message.
TEST_F(VariogramCommand, OutputsAreOneSet) {
  ASSERT_EQ(::mkdir((dir_ + "/dir.csv").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("lattice.dat", (dir_ + "/alias.png").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/1", (dir_ + "/stdout.png").c_str()), 0);
  // (Never a device of the system's, such as /dev/null: a fault would replace it.)
  ASSERT_EQ(::mkfifo((dir_ + "/fifo.png").c_str(), 0666), 0);
  write_file(dir_ + "/a b.dat", lattice_deck());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string usage = "\nTry 'driftkrig-variogram --help' for more information.\n";
  const Case cases[] = {
      {{"--table", "a.out", "--png", "./a.out"},
       2,
       "'a.out' and './a.out' are one file, named for two outputs" + usage},
      {{"--force", "--table", "a.out", "--png", "./a.out"},
       2,
       "'a.out' and './a.out' are one file, named for two outputs" + usage},
      {{"--table", "t.csv", "--deck-out", "dir.csv/../t.csv"},
       2,
       "'t.csv' and 'dir.csv/../t.csv' are one file, named for two outputs" + usage},
      {{"--force", "--table", "dir.csv"}, 1, "dir.csv: is a directory\n"},
      {{"--force", "--png", "alias.png"}, 1, "alias.png: is the deck itself\n"},
      {{"--force", "--png", "stdout.png"},
       1,
       "stdout.png: is a symbolic link (only regular files are replaced)\n"},
      {{"--force", "--table", "t.csv", "--png", "fifo.png"},
       1,
       "fifo.png: is not a regular file (only regular files are replaced)\n"},
  };
  const std::set<std::string> before = listing(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--cutoff", "2", "lattice.dat"});
    const RunResult r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_BYTES("", r.out);
    EXPECT_BYTES("driftkrig-variogram: " + c.message, r.err);
    EXPECT_EQ(listing(dir_), before);
  }
  const RunResult r = run({"--cutoff", "0.5", "a b.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("driftkrig-variogram: 'a b.dat': no pair of data within the cutoff 0.5\n", r.err);
  const RunResult extra = run({"lattice.dat", "b\nc.dat"});
  EXPECT_BYTES("driftkrig-variogram: extra operand 'b'$'\\n''c.dat'" + usage, extra.err);
}

TEST_F(VariogramCommand, Picture) {
  const RunResult r = run({"--png", "v.png", "--cutoff", "2", "lattice.dat"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string png = read_file(dir_ + "/v.png");
  // Only the eight bytes of the PNG signature are compared. None of them is zero, so the literal
  // is not cut short.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// Bad input: one line, exit 1, and none of the outputs asked for appears.
TEST_F(VariogramCommand, BadInput) {
  // same and bad copy the bare head before nine gets its data, so all three decks start alike and
  // differ in their data alone.
  std::string nine = "1\n0 1 1 0 1\n10 5\n0\n", same = nine, bad = nine;
  // Nine data are one fewer than the smallest number accepted, which the message gives as 10.
  for (int i = 0; i < 9; ++i) nine += std::to_string(i) + " " + std::to_string(i) + " 1\n";
  // The values run from 0 to 11 but every datum lies at y 3, x 4. Twelve data pass the check on
  // their number, so the run gets as far as the one on distances.
  for (int i = 0; i < 12; ++i) same += std::to_string(i) + " 3 4\n";
  bad += "1 2 3\n4 5 x6\n";
  write_file(dir_ + "/nine.dat", nine);
  write_file(dir_ + "/same.dat", same);
  write_file(dir_ + "/bad.dat", bad);
  write_file(dir_ + "/iopt3.dat", "3\n0.1 1.0 5.0 0.0 1.0\n10 5.0\n0\n" + lattice_data());
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string p = "driftkrig-variogram: ";
  // Within a cutoff of 2 the lattice has pairs at 0, 45, 90 and 135 degrees only; the next
  // direction needs a step of 1 by 2, which is 2.236 long. So 30 degrees with a tolerance of 5
  // finds none, and the message names it rather than 0, which has pairs.
  const Case cases[] = {
      {{"nine.dat"}, p + "nine.dat: 9 data; a variogram needs at least 10\n"},
      {{"same.dat"}, p + "same.dat: all data at one place: no pair at a distance above 0\n"},
      {{"--cutoff", "0.5", "lattice.dat"},
       p + "lattice.dat: no pair of data within the cutoff 0.5\n"},
      {{"--cutoff", "2", "--directions", "0,30", "--tolerance", "5", "lattice.dat"},
       p + "lattice.dat: direction 30 has no pair within the cutoff 2 (tolerance 5)\n"},
      {{"bad.dat"}, p + "bad.dat: run-time error F6103: READ(bad.dat): invalid real\n"},
      {{"missing.dat"}, p + "missing.dat: No such file or directory\n"},
      {{"iopt3.dat"},
       p + "iopt3.dat: IOPT 3 is neither 1 (cross-validation) nor 2 (grid): the deck holds no "
           "data\n"},
  };
  const std::set<std::string> before = listing(dir_);
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // All three outputs are added to each case, so a failure at any stage, from a missing deck to
    // an empty direction, is tested for leaving files behind.
    args.insert(args.end(), {"--table", "t.csv", "--png", "p.png", "--deck-out", "d.dat"});
    SCOPED_TRACE(c.args.back());
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES("", r.out);
    EXPECT_BYTES(c.err, r.err);
    EXPECT_EQ(listing(dir_), before);
  }
}

// A command line that is wrong in itself gives status 2, one message and the hint, with nothing on
// stdout.
TEST_F(VariogramCommand, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // a.dat and b.dat do not exist, yet the complaint is about the extra operand, so the arguments
  // are checked before a deck is opened. 1e999 is too large for a double and counts as an invalid
  // number. One spelling used for two outputs gets a shorter message than the two spellings in
  // OutputsAreOneSet.
  const Case cases[] = {
      {{}, "missing deck operand"},
      {{"a.dat", "b.dat"}, "extra operand 'b.dat'"},
      {{"--bogus", "lattice.dat"}, "unrecognized option '--bogus'"},
      {{"-x", "lattice.dat"}, "invalid option -- 'x'"},
      {{"lattice.dat", "--cutoff"}, "option '--cutoff' requires an argument"},
      {{"--cutoff", "-1", "lattice.dat"}, "--cutoff must be positive, not '-1'"},
      {{"--width", "1e999", "lattice.dat"}, "invalid number '1e999' for --width"},
      {{"--tolerance", "95", "lattice.dat"}, "--tolerance must be at most 90, not '95'"},
      {{"--directions", "0,,90", "lattice.dat"}, "invalid number '' for --directions"},
      {{"--threads", "0", "lattice.dat"},
       "--threads must be a whole number from 1 to 1024, not '0'"},
      {{"--raw=yes", "lattice.dat"}, "option '--raw' doesn't allow an argument"},
      {{"--table=", "lattice.dat"}, "option '--table' requires a file name"},
      {{"--table", "x", "--png", "x", "lattice.dat"}, "'x' named for two outputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_BYTES("", r.out);
    EXPECT_BYTES("driftkrig-variogram: " + c.message +
                     "\nTry 'driftkrig-variogram --help' for more information.\n",
                 r.err);
  }
  // No file named by an option, such as x, may have been created by any of the cases.
  EXPECT_EQ(listing(dir_), std::set<std::string>{"lattice.dat"});
}

// Every count derived from an option is checked against its limit in a wide
// type: at the limit the run goes through, beyond it one line. (--width 3e-8
// overflowed the lag count to one lag and never ended; --threads 1e3 and a
// direction given twice were taken.)
TEST_F(VariogramCommand, OptionValuesAtAndBeyondTheirLimits) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // without the program's name and the usage hint
  };
  const std::string five_degrees = [] {
    std::string s;
    for (int a = 0; a < 180; a += 5) s += (s.empty() ? "" : ",") + std::to_string(a);
    return s;
  }();
  const Case cases[] = {
      // The default cutoff is 1.41421 (a third of the diagonal).
      {{"--cutoff", "2", "--width", "0.0002"}, 0, ""},  // 10000 lags
      {{"--cutoff", "2", "--width", "0.00019999"},
       2,
       "--cutoff over --width gives more than 10000 lags"},
      {{"--width", "0.0001"},
       1,
       "lattice.dat: lag width 0.0001 gives 14143 lags up to the cutoff 1.41421; at most 10000"},
      {{"--width", "3e-8"},
       1,
       "lattice.dat: lag width 3e-08 gives 4.71405e+07 lags up to the cutoff 1.41421; at most "
       "10000"},
      {{"--width", "1e-300"},
       1,
       "lattice.dat: lag width 1e-300 gives 1.41421e+300 lags up to the cutoff 1.41421; at "
       "most 10000"},
      {{"--cutoff", "2", "--threads", "1024"}, 0, ""},
      {{"--threads", "1025"}, 2, "--threads must be a whole number from 1 to 1024, not '1025'"},
      {{"--threads", "1e3"}, 2, "--threads must be a whole number from 1 to 1024, not '1e3'"},
      {{"--threads", "4.0"}, 2, "--threads must be a whole number from 1 to 1024, not '4.0'"},
      {{"--threads", "99999999999999999999"},
       2,
       "--threads must be a whole number from 1 to 1024, not '99999999999999999999'"},
      {{"--cutoff", "2", "--directions", five_degrees}, 0, ""},  // 36 directions
      {{"--directions", five_degrees + ",3"}, 2, "--directions takes at most 36 directions"},
      {{"--directions", "10,10"}, 2, "direction '10' given twice in --directions"},
      {{"--directions", "0,90,180"},
       2,
       "direction '180' given twice in --directions (0 is the same direction)"},
      {{"--cutoff", "3e38"}, 0, ""},  // a pure nugget: RANGE is the cutoff
      {{"--no-compare", "--cutoff", "1e40"},
       1,
       "the fitted RANGE 1e+40 is beyond the largest number a deck holds (3.40282e+38): scale "
       "the coordinates or give a shorter --cutoff"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--record", "lattice.dat"});
    SCOPED_TRACE(c.args.front() + " " + c.args[1] + " " + c.args.back().substr(0, 20));
    const RunResult r = run(args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_BYTES("", r.err);
      EXPECT_NE(r.out, "");
    } else {
      EXPECT_BYTES("", r.out);
      EXPECT_BYTES(
          "driftkrig-variogram: " + c.err + "\n" +
              (c.status == 2 ? "Try 'driftkrig-variogram --help' for more information.\n" : ""),
          r.err);
    }
  }
}

// Fitted values beyond what a deck's float holds (the plain fit): one line naming the field
// (a SILL above the largest float was undefined behaviour and ended in
// "unexpected internal failure"; one below the smallest normal float printed
// a record of zeros or of lost digits).
TEST_F(VariogramCommand, FittedValuesBeyondFloatRangeAreRefusedNamingTheField) {
  auto scaled = [](const std::string& factor) {
    std::string d = "1\n0.1 1.0 5.0 0.0 1.0\n10 5.0\n0\n";
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        d += std::to_string(x) + factor + " " + std::to_string(y) + ".0 " + std::to_string(x) +
             ".0\n";
    return d;
  };
  write_file(dir_ + "/huge.dat", scaled("e20"));
  write_file(dir_ + "/tiny.dat", scaled("e-25"));
  write_file(dir_ + "/small.dat", scaled("e-15"));
  RunResult r = run({"--no-compare", "--cutoff", "2", "--record", "huge.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("", r.out);
  EXPECT_BYTES(
      "driftkrig-variogram: the fitted NUGGET 3.91892e+39 is beyond the largest number "
      "a deck holds (3.40282e+38): scale the values\n",
      r.err);
  r = run({"--no-compare", "--cutoff", "2", "--record", "tiny.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES("", r.out);
  EXPECT_BYTES(
      "driftkrig-variogram: the fitted SILL 3.91892e-51 is below the smallest number a "
      "deck holds in full (1.17549e-38; it would print as 0): scale the values\n",
      r.err);
  // 1e-15 times the lattice's record, as the deck reads it back.
  r = run({"--no-compare", "--cutoff", "2", "--record", "small.dat"});
  EXPECT_EQ(r.status, 0) << r.err;
  const RunResult plain = run({"--no-compare", "--cutoff", "2", "--record", "lattice.dat"});
  EXPECT_EQ(plain.out, "0.3918919 0.3918919 2 0 1\n");
  EXPECT_EQ(r.out.substr(0, 2), "0.") << r.out;
  EXPECT_NE(r.out.find(" 2 0 1\n"), std::string::npos) << r.out;
}

// The model choice: by default every candidate (the deck's model, each
// drift order's pure nugget and fits) with the kept one marked and named;
// --drift and --keep-drift try one order; none with --no-compare; a deck
// whose own drift order leaves no datum enough neighbours lists it as
// estimating nothing, and keeps another.
TEST_F(VariogramCommand, ModelChoiceOfTheCandidates) {
  const std::string title =
      "Model choice: each datum estimated from the others by driftkrig's engine:\n";
  write_file(dir_ + "/cv.dat", read_file(std::string(EXAMPLES_DIR) + "/cv.dat"));
  RunResult r = run({"cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t at = r.out.find(title);
  ASSERT_NE(at, std::string::npos);
  const std::string table = r.out.substr(at);
  for (const char* row :
       {"\n     1 deck ", "\n     0 pure nugget ", "\n     1 isotropic ", "\n     2 anisotropic "})
    EXPECT_NE(table.find(row), std::string::npos) << row << table;
  const std::size_t mark = table.find("\n*    ");
  ASSERT_NE(mark, std::string::npos) << table;
  EXPECT_EQ(table.find("\n*    ", mark + 1), std::string::npos) << table;
  EXPECT_NE(table.find("Kept: ISTAT "), std::string::npos) << table;
  r = run({"--drift", "2", "cv.dat"});
  at = r.out.find(title);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.find("\n     0 ", at), std::string::npos) << r.out.substr(at);
  EXPECT_NE(r.out.find("Drift order (ISTAT):\n2\n"), std::string::npos);
  r = run({"--no-compare", "cv.dat"});
  EXPECT_EQ(r.out.find(title), std::string::npos);
  r = run({"--drift", "1", "--keep-drift", "cv.dat"});
  EXPECT_EQ(r.status, 2);

  // ISTAT 4: NMIN 18, and 15 other data.
  write_file(dir_ + "/none.dat", "1\n0.1 1.0 5.0 0.0 1.0\n10 5.0\n4\n" + lattice_data());
  r = run({"--cutoff", "2", "none.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  at = r.out.find(title);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(
      r.out.find(
          "\n     4 deck                     19          5        0/16        -         -         -         -\n",
          at),
      std::string::npos)
      << r.out.substr(at);
  EXPECT_NE(r.out.find("Kept: ISTAT ", at), std::string::npos);
}

// --deck-out writes the kept candidate's three records (ISTAT too, where it
// is not the deck's), as the report prints them, every other byte kept;
// --keep-drift keeps the deck's ISTAT and tries it alone.
TEST_F(VariogramCommand, DeckOutWritesTheKeptCandidate) {
  const std::string deck = read_file(std::string(EXAMPLES_DIR) + "/cv.dat");
  write_file(dir_ + "/cv.dat", deck);
  auto after = [](const std::string& text, const std::string& title) {
    const std::size_t at = text.find(title + "\n") + title.size() + 1;
    return text.substr(at, text.find('\n', at) - at);
  };
  for (const bool keep_drift : {false, true}) {
    SCOPED_TRACE(keep_drift);
    const std::string out = keep_drift ? "kept.dat" : "chosen.dat";
    std::vector<std::string> args = {"--deck-out", out, "cv.dat"};
    if (keep_drift) args.insert(args.begin(), "--keep-drift");
    const RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string vg = after(r.out, "Variogram record (NUGGET SILL RANGE ANGLE RATIO):");
    const std::string search = after(r.out, "Search record (NCLOSE RADIUS):");
    const std::string istat = after(r.out, "Drift order (ISTAT):");
    if (keep_drift) {
      EXPECT_EQ(istat, "1");
    }
    // cv.dat: IOPT, the variogram record, the search record, ISTAT, one a line.
    std::size_t at = deck.find('\n') + 1;
    for (int line = 0; line < 3; ++line) at = deck.find('\n', at) + 1;
    EXPECT_BYTES("1\n" + vg + "\n" + search + "\n" + istat + "\n" + deck.substr(at),
                 read_file(dir_ + "/" + out));
  }
}

// Both options work without a deck, which would otherwise be a usage error. Just the start of each
// text is compared, so the option list and the version number can change freely.
TEST_F(VariogramCommand, HelpAndVersion) {
  RunResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: driftkrig-variogram [OPTION]... DECK\n", 0), 0u);
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("driftkrig-variogram (driftkrig) ", 0), 0u);
}

}  // namespace
}  // namespace dk::test
