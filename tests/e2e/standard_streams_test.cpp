// Closed standard descriptors: a file opened later must never take one of
// their numbers and receive another stream's bytes. A closed standard output
// ends every command at once, before it reads or writes any file; a closed
// standard input or error reads or writes nothing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace dk::test {
namespace {

// A grid deck of 10 x 10 nodes around 20 data.
std::string grid_deck() {
  std::string d = "2\n0.1 2.0 30.0 0.0 1.0\n8 30.0\n1\n10 10 100.0 100.0 10.0 10.0\n";
  for (int i = 0; i < 20; ++i)
    d += std::to_string(10 + i % 7) + " " + std::to_string((i * 37) % 100) + " " +
         std::to_string((i * 53) % 100) + "\n";
  return d;
}

std::set<std::string> name_set(const std::string& dir) {
  const std::vector<std::string> names = test::names_in(dir);
  return {names.begin(), names.end()};
}

const char* const kNoOutput =
    "\r\ndriftkrig: cannot write standard output: Bad file descriptor\r\n";

TEST(StandardStreams, ClosedStandardOutputEndsTheProgramBeforeAnyFile) {
  for (const std::vector<int>& closed :
       {std::vector<int>{1}, std::vector<int>{0, 1}, std::vector<int>{1, 2}}) {
    SCOPED_TRACE("closed: " + std::to_string(closed.front()) + "," + std::to_string(closed.back()));
    Scratch s;
    write_file(s / "deck.dat", grid_deck());
    RunOptions o;
    o.closed = closed;
    const RunResult r = run_program_with(s.dir, {"deck.dat"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, closed.back() == 2 ? "" : kNoOutput);
    EXPECT_BYTES(grid_deck(), read_file(s / "deck.dat"));
    EXPECT_EQ(name_set(s.dir), std::set<std::string>{"deck.dat"});  // no GRID.OUT
  }
}

TEST(StandardStreams, ClosedInputAndErrorReadAndWriteNothing) {
  Scratch plain;
  write_file(plain / "deck.dat", grid_deck());
  const RunResult normal = run_program_in(plain.dir, {"deck.dat"});
  ASSERT_EQ(normal.status, 0);
  const std::string records = read_file(plain / "GRID.OUT");

  // A run that ends normally: the same report and GRID.OUT.
  for (const std::vector<int>& closed :
       {std::vector<int>{0}, std::vector<int>{2}, std::vector<int>{0, 2}}) {
    SCOPED_TRACE("closed: " + std::to_string(closed.front()) + "," + std::to_string(closed.back()));
    Scratch s;
    write_file(s / "deck.dat", grid_deck());
    RunOptions o;
    o.closed = closed;
    const RunResult r = run_program_with(s.dir, {"deck.dat"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(normal.out, r.out);
    EXPECT_BYTES(grid_deck(), read_file(s / "deck.dat"));
    EXPECT_BYTES(records, read_file(s / "GRID.OUT"));
  }

  // A failing run with standard error closed: its report goes nowhere, not
  // into the deck (which would otherwise hold descriptor 2).
  Scratch s;
  const std::string bad = grid_deck() + "1.0 2.0 x\n";
  write_file(s / "deck.dat", bad);
  RunOptions o;
  o.closed = {2};
  const RunResult r = run_program_with(s.dir, {"deck.dat"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES(bad, read_file(s / "deck.dat"));
  EXPECT_EQ(read_file(s / "GRID.OUT"), "");
}

// The companions: nothing written when standard output is closed, and a
// standard output that takes nothing is a failure, --help and --version too.
TEST(StandardStreams, Companions) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::vector<int> closed;
    const char* stdout_path;
    const char* err;
  };
  std::vector<Case> cases;
#ifdef DRIFTKRIG_VARIOGRAM_BIN
  const char* const vario = DRIFTKRIG_VARIOGRAM_BIN;
  const char* const vario_closed =
      "driftkrig-variogram: write error on standard output: Bad file descriptor\n";
  const char* const vario_full =
      "driftkrig-variogram: write error on standard output: No space left on device\n";
  cases.push_back(
      {"variogram, output closed", vario, {"deck.dat", "--table", "t.csv"}, {1}, "", vario_closed});
  cases.push_back({"variogram, output and input closed",
                   vario,
                   {"deck.dat", "--png", "p.png", "--deck-out", "new.dat"},
                   {0, 1},
                   "",
                   vario_closed});
  cases.push_back({"variogram --help, full", vario, {"--help"}, {}, "/dev/full", vario_full});
  cases.push_back({"variogram --version, full", vario, {"--version"}, {}, "/dev/full", vario_full});
#endif
#ifdef DRIFTKRIG_EXPORT_BIN
  const char* const exp = DRIFTKRIG_EXPORT_BIN;
  const char* const exp_closed =
      "driftkrig-export: write error on standard output: Bad file descriptor\n";
  const char* const exp_full =
      "driftkrig-export: write error on standard output: No space left on device\n";
  cases.push_back(
      {"export, output closed", exp, {"deck.dat", "GRID.OUT", "g.csv"}, {1}, "", exp_closed});
  cases.push_back({"export --help, full", exp, {"--help"}, {}, "/dev/full", exp_full});
  cases.push_back({"export --version, full", exp, {"--version"}, {}, "/dev/full", exp_full});
#endif
  if (cases.empty()) GTEST_SKIP() << "no companion commands in this build";

  Scratch ran;
  write_file(ran / "deck.dat", grid_deck());
  ASSERT_EQ(run_program_in(ran.dir, {"deck.dat"}).status, 0);
  const std::string records = read_file(ran / "GRID.OUT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_file(s / "deck.dat", grid_deck());
    write_file(s / "GRID.OUT", records);
    RunOptions o;
    o.program = c.program;
    o.closed = c.closed;
    o.stdout_path = c.stdout_path;
    const RunResult r = run_program_with(s.dir, c.args, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_BYTES(grid_deck(), read_file(s / "deck.dat"));
    EXPECT_BYTES(records, read_file(s / "GRID.OUT"));
    EXPECT_EQ(name_set(s.dir), (std::set<std::string>{"GRID.OUT", "deck.dat"}));
  }
}

}  // namespace
}  // namespace dk::test
