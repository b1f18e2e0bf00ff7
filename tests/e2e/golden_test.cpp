// Golden cases: each folder under tests/golden holds a run of the program and
// its expected bytes.
//   args         the command-line arguments, one per line (absent: none)
//   stdin        standard input (absent: empty)
//   in/          files placed in the run directory first (decks, an old GRID.OUT)
//   expect/      stdout, stderr, status, and every file the run must leave,
//                compared byte for byte (GRID.OUT must not exist unless
//                expected here or placed in in/)
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "e2e/run_binary.h"

namespace dk::test {
namespace {

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> read_args(const std::string& dir) {
  std::vector<std::string> args;
  if (!file_exists(dir + "/args")) return args;
  std::istringstream in(read_file(dir + "/args"));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatchesByteForByte) {
  const std::string dir = std::string(GOLDEN_DIR) + "/" + GetParam();
  const std::string run = make_scratch_dir();
  for (const auto& f : list_dir(dir + "/in"))
    write_file(run + "/" + f, read_file(dir + "/in/" + f));
  std::optional<std::string> input;
  if (file_exists(dir + "/stdin")) input = read_file(dir + "/stdin");

  const RunResult r = run_program_in(run, read_args(dir), input);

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
