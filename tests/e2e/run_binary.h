// Running the built program in a scratch directory, for end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dk::test {

struct RunResult {
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
  int status = -1;  // exit status, or 128 + signal
};

// A fresh empty directory under the system's temporary directory.
std::string make_scratch_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
void remove_tree(const std::string& path);

struct RunOptions {
  std::optional<std::string> input;  // standard input (none: /dev/null)
  std::string stdout_path;           // standard output to this file instead
  int uid = -1;                      // run as this user (when root)
};

// Run the program with `args` in `dir`, feeding `input` (or nothing) on
// standard input.
RunResult run_program_in(const std::string& dir, const std::vector<std::string>& args,
                         const std::optional<std::string>& input = std::nullopt);
RunResult run_program_with(const std::string& dir, const std::vector<std::string>& args,
                           const RunOptions& options);

// Empty when equal; otherwise where the first difference is, with the bytes
// around it made readable.
std::string first_difference(const std::string& expected, const std::string& actual);

}  // namespace dk::test

#define EXPECT_BYTES(expected, actual) \
  EXPECT_EQ(::dk::test::first_difference((expected), (actual)), "")
