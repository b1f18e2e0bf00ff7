// Running the built program in a scratch directory, for end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace dk::test {

struct RunResult {
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
  int status = -1;  // exit status, or 128 + signal
};

struct RunOptions {
  std::optional<std::string> input;  // standard input (none: /dev/null)
  std::string stdout_path;           // standard output to this file instead
  int uid = -1;                      // run as this user (when root)
  long max_processes = -1;           // RLIMIT_NPROC of the run (threads count)
  std::string program;               // the binary to run (default: driftkrig)
  bool host_program = false;         // `program` is the build machine's (a shell): no emulator
  std::vector<int> closed;           // standard descriptors closed for the run
  long max_memory = -1;              // RLIMIT_AS of the run in bytes (not under ASan)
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
