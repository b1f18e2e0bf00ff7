/*
 * Checks how a path string splits into directory, file name, stem and extension, with one table
 * row per edge case.
 */
#include "companion/paths.h"

#include <gtest/gtest.h>

namespace dk::companion {
namespace {

TEST(Paths, PartsOfAFileName) {
  struct Case {
    std::string path, name, ext, without_ext, dir;
  };
  // In each row dir + name, and without_ext + ext, give back the path. A dot in a directory or at
  // the start of the name begins no extension; "a." has the extension ".".
  const Case cases[] = {
      {"grid.tif", "grid.tif", ".tif", "grid", ""},
      {"out/grid.tif", "grid.tif", ".tif", "out/grid", "out/"},
      {"/a.b/grid", "grid", "", "/a.b/grid", "/a.b/"},
      {"a.tar.gz", "a.tar.gz", ".gz", "a.tar", ""},
      {".profile", ".profile", "", ".profile", ""},
      {"d/.x.asc", ".x.asc", ".asc", "d/.x", "d/"},
      {"a.", "a.", ".", "a", ""},
      {"..", "..", "", "..", ""},
      {"dir/", "", "", "dir/", "dir/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_name(c.path), c.name);
    EXPECT_EQ(extension(c.path), c.ext);
    EXPECT_EQ(without_extension(c.path), c.without_ext);
    EXPECT_EQ(directory_part(c.path), c.dir);
  }
}

}  // namespace
}  // namespace dk::companion
