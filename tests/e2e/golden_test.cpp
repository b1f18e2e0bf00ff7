// Golden cases: each folder under tests/golden holds a run of the program and
// its expected bytes.
//   args         the command-line arguments, one per line (absent: none)
//   stdin        standard input (absent: empty)
//   in/          files placed in the run directory first (decks, an old GRID.OUT)
//   expect/      stdout, stderr, status, and every file the run must leave,
//                compared byte for byte (GRID.OUT must not exist unless
//                expected here or placed in in/)
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/run_binary.h"
#include "support/golden_cases.h"

namespace dk::test {
namespace {

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatchesByteForByte) {
  const std::string dir = std::string(GOLDEN_DIR) + "/" + GetParam();
  const std::string run = make_scratch_dir();
  for (const auto& f : list_dir(dir + "/in"))
    write_file(run + "/" + f, read_file(dir + "/in/" + f));
  std::optional<std::string> input;
  if (file_exists(dir + "/stdin")) input = read_file(dir + "/stdin");

  const RunResult r = run_program_in(run, golden_args(dir), input);

  EXPECT_BYTES(read_file(dir + "/expect/stdout"), r.out) << "standard output";
  EXPECT_BYTES(read_file(dir + "/expect/stderr"), r.err) << "standard error";
  EXPECT_EQ(std::stoi(read_file(dir + "/expect/status")), r.status);
  for (const auto& f : list_dir(dir + "/expect")) {
    if (f == "stdout" || f == "stderr" || f == "status") continue;
    ASSERT_TRUE(file_exists(run + "/" + f)) << f << " missing";
    EXPECT_BYTES(read_file(dir + "/expect/" + f), read_file(run + "/" + f)) << f;
  }
  if (!file_exists(dir + "/expect/GRID.OUT") && !file_exists(dir + "/in/GRID.OUT")) {
    EXPECT_FALSE(file_exists(run + "/GRID.OUT"));
  }
  remove_tree(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(list_dir(GOLDEN_DIR)),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace dk::test
