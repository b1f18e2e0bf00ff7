// An output file that appears under its name complete or not at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion/file_identity.h"
#include "companion/temporary_file.h"

namespace dk::companion {

inline constexpr char kFileExists[] = "file exists (use --force to replace it)";

// Files a command reads, which no output (side files included) may be.
struct ProtectedFiles {
  std::vector<FileIdentity> files;
  std::string refusal;  // the message after "NAME: ", e.g. "is the deck itself"
};

// Writes go to a temporary file beside the final one, which commit() moves
// into place. Until then the final name is untouched; an abandoned temporary
// (an error, an exception, a terminating signal) is removed.
//
// Only a regular file is ever replaced, and only when `replace`: a
// directory, a symbolic link (even to a regular file: the link and its
// target are not this command's to swap for a new file) or any other kind
// of file is refused, and so is a file in `inputs`, compared by identity.
class OutputFile {
 public:
  // Refuses at once when `path` could not be written as above; `refusal`
  // is the message for an existing file that is not to be replaced.
  OutputFile(std::string path, bool replace, std::string refusal = kFileExists,
             std::shared_ptr<const ProtectedFiles> inputs = nullptr);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  bool replaces() const { return replace_; }
  // ".STEM.XXXXXX.EXT" in the final file's directory, keeping its extension
  // so that libraries that pick a format by name still see it.
  const std::string& temp_path() const { return temp_.path(); }
  // The final name of a side file named from the temporary's stem
  // (".STEM.XXXXXX.prj" -> "NAME.prj").
  std::string final_name_for(const std::string& temp_name) const;

  // Appends to the temporary.
  void write(std::string_view bytes);

  // The output is complete: the temporary is closed and flushed to disk.
  // `sidecars` are further files a library wrote beside the temporary,
  // named from its stem (".STEM.XXXXXX.EXT.aux.xml", ".STEM.XXXXXX.prj");
  // they move to the same names on the final stem, before the main file.
  // `displaced` are files already in place that would belong to the output
  // once it is there (the side files of the dataset it replaces): with
  // `replace` they are removed before the first rename, without it any of
  // them that exists refuses the commit.
  void finish(const std::vector<std::string>& sidecars = {},
              const std::vector<std::string>& displaced = {});
  // finish(), then into place, as an OutputSet of this file alone.
  void commit(const std::vector<std::string>& sidecars = {},
              const std::vector<std::string>& displaced = {});

 private:
  friend void commit_outputs(const std::vector<OutputFile*>& files);
  // Refuses `name` as a file this output is about to write or remove.
  void check_target(const std::string& name) const;
  // path_, once checked: a refused output makes no temporary.
  const std::string& checked_path() const;

  std::string path_;
  bool replace_ = false;
  std::string refusal_;
  std::shared_ptr<const ProtectedFiles> inputs_;
  std::string final_stem_;  // path_ without its extension
  TemporaryFile temp_;
  bool finished_ = false, committed_ = false;
  std::vector<std::pair<std::string, std::string>> moves_;  // temporary -> final, main last
  std::vector<std::string> displaced_;
};

// Finishes the outputs not finished yet (without side files), checks every
// final name, removes what the outputs displace and moves them all into
// place, or none: a failure of a rename takes back the files already placed
// where nothing was before.
void commit_outputs(const std::vector<OutputFile*>& files);

}  // namespace dk::companion
