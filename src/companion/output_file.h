// An output file that appears under its name complete or not at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dk::tool {

// Writes go to a temporary file beside the final one, which commit() moves
// into place. Until then the final name is untouched; an abandoned temporary
// (an error, an exception, SIGINT, SIGTERM or SIGHUP) is removed.
class OutputFile {
 public:
  // Refuses when `path` exists (even as a dangling link) unless `replace`.
  OutputFile(std::string path, bool replace);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // ".STEM.XXXXXX.EXT" in the final file's directory, keeping its extension
  // so that libraries that pick a format by name still see it.
  const std::string& temp_path() const { return temp_; }

  // Appends to the temporary.
  void write(std::string_view bytes);

  // Flushes the temporary to disk and moves it to `path`. `sidecars` are
  // further files a library wrote beside the temporary, named from its stem
  // (".STEM.XXXXXX.EXT.aux.xml", ".STEM.XXXXXX.prj"); they move to the same
  // names on the final stem, before the main file. Without `replace`, a file
  // that appeared at any final name meanwhile stops the commit first.
  void commit(const std::vector<std::string>& sidecars = {});

 private:
  std::string final_name_for(const std::string& temp_name) const;
  void remove_temporaries() noexcept;

  std::string path_;
  std::string temp_;
  std::string temp_stem_;   // temp_ without its extension
  std::string final_stem_;  // path_ without its extension
  bool replace_ = false;
  int fd_ = -1;
  bool committed_ = false;
  int signal_slot_ = -1;
};

}  // namespace dk::tool
