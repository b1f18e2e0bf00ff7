/*
 * Reduces names and descriptors to device and inode pairs that can be compared. A name with
 * nothing behind it is placed by its directory's identity plus its last component.
 */
#include "companion/file_identity.h"

#include <sys/stat.h>

#include "companion/paths.h"

namespace dk::companion {

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> identity_of(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<Place> place_of(const std::string& path) {
  struct stat st;
  // lstat, not stat: a symbolic link is a place of its own, and a dangling one still counts as
  // existing.
  if (::lstat(path.c_str(), &st) == 0) return Place{{st.st_dev, st.st_ino}, ""};
  const std::string dir = directory_part(path);
  const auto d = identity_of(dir.empty() ? "." : dir);
  if (!d) return std::nullopt;
  return Place{*d, file_name(path)};
}

}  // namespace dk::companion
