// A deck without line ends (/dev/zero) ends every command at once with the
// reader's failure, in little memory, instead of growing without bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace dk::test {
namespace {

TEST(EndlessDeck, DevZeroFailsAtTheLineBound) {
  const std::string line = "line longer than 1048576 bytes";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string err;
    std::string out;
    int status = 1;
  };
  std::vector<Case> cases = {{DRIFTKRIG_BIN,
                              {"/dev/zero"},
                              "\r\nrun-time error F6500: READ(/dev/zero)\r\n- " + line + "\r\n",
                              "",
                              1}};
#ifdef DRIFTKRIG_EXPORT_BIN
  cases.push_back(
      {DRIFTKRIG_EXPORT_BIN,
       {"/dev/zero", "GRID.OUT", "g.csv"},
       "driftkrig-export: /dev/zero: run-time error F6500: READ(/dev/zero): " + line + "\n",
       "",
       1});
#endif
#ifdef DRIFTKRIG_VARIOGRAM_BIN
  cases.push_back(
      {DRIFTKRIG_VARIOGRAM_BIN,
       {"/dev/zero"},
       "driftkrig-variogram: /dev/zero: run-time error F6500: READ(/dev/zero): " + line + "\n",
       "",
       1});
#endif
#ifdef DRIFTKRIG_DECK_BIN
  // --check explains the deck it reads: here where the reader gave up.
  cases.push_back({DRIFTKRIG_DECK_BIN,
                   {"--check", "/dev/zero"},
                   "",
                   "line 1: more than 1048576 bytes without a line end while reading IOPT\n"
                   "driftkrig fails on this deck: run-time error F6500: READ(/dev/zero): " +
                       line + "\n",
                   1});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Scratch s;
    write_file(s / "GRID.OUT", "");
    RunOptions o;
    o.program = c.program;
    // Far more than a bounded reader needs; an unbounded one meets it
    // within seconds and fails otherwise.
    o.max_memory = 1L << 30;
    const RunResult r = run_program_with(s.dir, c.args, o);
    EXPECT_EQ(r.status, c.status);
    EXPECT_BYTES(c.out, r.out);
    EXPECT_BYTES(c.err, r.err);
  }
}

}  // namespace
}  // namespace dk::test
