/*
 * Splits path texts without touching the disk: the last component and its extension come from
 * std::filesystem, and the remainders are cut by length.
 */
#include "companion/paths.h"

#include <filesystem>

namespace dk::companion {

namespace fs = std::filesystem;

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

std::string extension(const std::string& path) { return fs::path(path).extension().string(); }

std::string without_extension(const std::string& path) {
  return path.substr(0, path.size() - extension(path).size());
}

std::string directory_part(const std::string& path) {
  // The trailing slash stays: "out/a.txt" gives "out/".
  return path.substr(0, path.size() - file_name(path).size());
}

}  // namespace dk::companion
