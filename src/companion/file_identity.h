// Whether two names are one file: the same device and inode, whatever the
// spelling, links and directories in between.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace dk::companion {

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

// Where a name puts a file: the file itself when it exists, else its name
// in its directory (the directory by identity), so that "./a.out" and
// "a.out" are one place before either exists.
struct Place {
  FileIdentity id;
  std::string name;  // "" for an existing file
  bool operator==(const Place&) const = default;
};
// None where the directory does not exist.
std::optional<Place> place_of(const std::string& path);

}  // namespace dk::companion
