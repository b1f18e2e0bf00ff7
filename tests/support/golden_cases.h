// The golden cases' folders (tests/golden): what each holds is described in
// e2e/golden_test.cpp, which runs driftkrig on them; driftkrig-mpi's tests
// run the same cases.
#pragma once

#include <string>
#include <vector>

namespace dk::test {

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);

// A case's command-line arguments, one per line of its "args" (none when
// it has none).
std::vector<std::string> golden_args(const std::string& case_dir);

}  // namespace dk::test
