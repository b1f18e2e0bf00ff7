// Whether two names are one file: the same device and inode, whatever the
// spelling, links and directories in between.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace dk::tool {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file `path` names, following symbolic links; none if it does not exist.
std::optional<FileIdentity> identity_of(const std::string& path);
// The file open on `fd`: for an input opened once (a FIFO, a pipe), the file
// actually read, whatever its name names by now.
std::optional<FileIdentity> identity_of(int fd);

}  // namespace dk::tool
