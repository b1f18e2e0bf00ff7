/*
 * Reads the golden cases' folders and argument files for the tests that run them.
 */
#include "support/golden_cases.h"

#include <dirent.h>

#include <algorithm>
#include <sstream>

#include "support/files.h"

namespace dk::test {

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list.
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

std::vector<std::string> golden_args(const std::string& case_dir) {
  std::vector<std::string> args;
  if (!file_exists(case_dir + "/args")) return args;
  std::istringstream in(read_file(case_dir + "/args"));
  // A blank line becomes an empty argument; a newline ending the file adds none.
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

}  // namespace dk::test
