// Scratch directories and whole files, for tests that run the program.
#pragma once

#include <string>
#include <vector>

namespace dk::test {

// A fresh empty directory under the system's temporary directory.
std::string make_scratch_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
void remove_tree(const std::string& path);
// The names in a directory, sorted, without "." and ".." (none if it cannot
// be read).
std::vector<std::string> names_in(const std::string& dir);

// A scratch directory that is removed with everything in it at the end.
struct Scratch {
  std::string dir = make_scratch_dir();
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { remove_tree(dir); }
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

}  // namespace dk::test
