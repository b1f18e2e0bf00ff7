/*
 * Opens a fresh InputFile, so that read_rest covers the whole file.
 */
#include "companion/whole_file.h"

#include "companion/input_file.h"

namespace dk::companion {

std::string read_whole_file(const std::string& path) {
  InputFile file(path);
  return file.read_rest();
}

}  // namespace dk::companion
