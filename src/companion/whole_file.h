// A whole file read into memory, for inputs that are read as one text and
// opened for nothing else (an input already open is read through its
// InputFile: InputFile::read_rest).
#pragma once

#include <string>

namespace dk::companion {

// The file's bytes; a file that cannot be opened or read is a ToolFailure
// "NAME: the system's reason".
std::string read_whole_file(const std::string& path);

}  // namespace dk::companion
