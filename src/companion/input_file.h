// An input of a companion command, opened once and read through that one
// descriptor: a pipe or a named FIFO can be read only once, so nothing may
// open it a second time to check or to reread it.
#pragma once

#include <string>

namespace dk::companion {

class InputFile {
 public:
  // Opens `path` read-only; failing that, a ToolFailure "PATH: reason", the
  // name quoted as in every message.
  explicit InputFile(std::string path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  // Up to `size` bytes into `buf`, 0 at the end; a read error is a
  // ToolFailure "PATH: reason".
  std::size_t read(char* buf, std::size_t size);
  // What is left of the file.
  std::string read_rest();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace dk::companion
