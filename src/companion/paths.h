// The parts of a file name, by std::filesystem's rules, for every companion:
// the extension is what follows the last dot of the last component, unless
// that dot begins it (".profile" has none) or the component is "." or "..".
#pragma once

#include <string>

namespace dk::companion {

// "b.tif" of "a/b.tif"; "" of "a/".
std::string file_name(const std::string& path);
// ".tif" of "a/b.tif"; "" of "a/b" and of "a/.b"; "." of "a/b.".
std::string extension(const std::string& path);
// "a/b" of "a/b.tif": the path without its extension.
std::string without_extension(const std::string& path);
// "a/" of "a/b.tif", "" of "b.tif": the directory part, with its slash.
std::string directory_part(const std::string& path);

}  // namespace dk::companion
