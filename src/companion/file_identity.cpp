/*
 * Asks the system for the device and inode behind a path or descriptor; any failure of the call,
 * not just a missing file, yields nullopt.
 */
#include "companion/file_identity.h"

#include <sys/stat.h>

namespace dk::tool {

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

}  // namespace dk::tool
