// A file of the command's own beside a final name, removed unless kept.
#pragma once

#include <string>
#include <string_view>

#include "companion/signal_cleanup.h"

namespace dk::companion {

// Created as ".STEM.XXXXXX.EXT" in the directory of `beside`: STEM is the
// start of `beside`'s name without its extension (a few bytes only, so that
// the name and the side files a library names from it stay within the
// system's limit for any final name), XXXXXX random, EXT as given (kept for
// libraries that pick a format or name side files by it). It is created
// with mode 0666 for the process's umask to restrict, as any new file.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& beside, const std::string& ext);
  // Removes the temporary and every file named from its stem (the side
  // files a library wrote beside it), unless kept.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  // The path without its extension: how its side files' names begin.
  const std::string& stem() const { return stem_; }

  // Appends; a failure is a ToolFailure naming `what`.
  void write(std::string_view bytes, const std::string& what);
  // Closes the descriptor (further writes are refused).
  void close(const std::string& what);
  // Its names now belong to someone else (they were renamed): none removed.
  void keep();

 private:
  std::string path_, stem_;
  int fd_ = -1;
  bool kept_ = false;
  RemovedOnSignal on_signal_;
};

}  // namespace dk::companion
