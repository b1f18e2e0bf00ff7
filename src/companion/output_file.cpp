/*
 * Collects an output in a temporary file and gives it its final name only at the end. write()
 * appends to the temporary; finish() closes it, records the moves from temporary to final names
 * and syncs the files; commit_outputs() then checks the names, removes displaced files and
 * performs the moves. The checks made at construction are repeated before the moves, because the
 * directory may have changed in the meantime.
 */
#include "companion/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"

namespace dk::companion {
namespace {

// Moves `from` to `to`; without `replace` never over an existing file.
int move_file(const std::string& from, const std::string& to, bool replace) {
  // rename swaps the new file in atomically, so a reader finds either the old file or the new one.
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  // A hard link fails when the target exists, so nothing is ever replaced.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  // Saved at once, since a later call may overwrite errno.
  const int err = errno;
  if (err == EEXIST) return EEXIST;
#ifdef RENAME_NOREPLACE
  // The link failed for another reason, such as a file system without hard links. Here the kernel
  // checks the target and renames in one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
#else
  // A file system without hard links: check, then rename (a narrow race).
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string describe(const std::string& path, int err) {
  return quoted_name(path) + ": " + std::strerror(err);
}

}  // namespace

// temp_ is built through checked_path(), which reads path_, replace_, refusal_ and inputs_.
// Members are initialized in the order of their declaration, so those four must stay declared
// before temp_.
OutputFile::OutputFile(std::string path, bool replace, std::string refusal,
                       std::shared_ptr<const ProtectedFiles> inputs)
    : path_((path.empty() ? throw ToolFailure("empty output file name") : std::move(path))),
      replace_(replace),
      refusal_(std::move(refusal)),
      inputs_(std::move(inputs)),
      final_stem_(without_extension(path_)),
      temp_(checked_path(), extension(path_)) {}

const std::string& OutputFile::checked_path() const {
  check_target(path_);
  return path_;
}

void OutputFile::check_target(const std::string& name) const {
  struct stat st;
  // A name that cannot be examined, usually because nothing is there yet, passes.
  if (::lstat(name.c_str(), &st) != 0) return;
  if (inputs_) {
    // identity_of follows links, unlike the lstat above, so a symbolic link to an input is refused
    // as that input. A dangling link has no identity and is caught by the link check below.
    const auto id = identity_of(name);
    if (id && std::find(inputs_->files.begin(), inputs_->files.end(), *id) != inputs_->files.end())
      throw ToolFailure(quoted_name(name) + ": " + inputs_->refusal);
  }
  if (S_ISDIR(st.st_mode)) throw ToolFailure(quoted_name(name) + ": is a directory");
  if (S_ISLNK(st.st_mode))
    throw ToolFailure(quoted_name(name) + ": is a symbolic link (only regular files are replaced)");
  if (!S_ISREG(st.st_mode))
    throw ToolFailure(quoted_name(name) +
                      ": is not a regular file (only regular files are replaced)");
  if (!replace_) throw ToolFailure(quoted_name(name) + ": " + refusal_);
}

void OutputFile::write(std::string_view bytes) { temp_.write(bytes, path_); }

std::string OutputFile::final_name_for(const std::string& temp_name) const {
  const std::string& stem = temp_.stem();
  if (temp_name.compare(0, stem.size(), stem) != 0)
    throw ToolFailure(quoted_name(temp_name) + ": not a file of this output");
  // With the temporary stem ".map.Ab12Cd" and the final stem "map", ".map.Ab12Cd.prj" becomes
  // "map.prj".
  return final_stem_ + temp_name.substr(stem.size());
}

void OutputFile::finish(const std::vector<std::string>& sidecars,
                        const std::vector<std::string>& displaced) {
  // A repeated call changes nothing and ignores its lists. Side files must therefore be given to
  // the first call; commit_outputs() would finish the output without them.
  if (finished_) return;
  temp_.close(path_);
  moves_.clear();
  for (const auto& s : sidecars)
    if (s != temp_.path() && exists(s)) moves_.emplace_back(s, final_name_for(s));
  // The main file goes last, so its side files are in place by the time it appears.
  moves_.emplace_back(temp_.path(), path_);
  // A file replaced keeps its mode, as install -C and editors keep it.
  for (const auto& move : moves_) {
    struct stat st;
    if (::stat(move.second.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      (void)::chmod(move.first.c_str(), st.st_mode & 07777);
  }
  // The files' data on disk before their names: a crash never leaves a
  // short file under a final name.
  for (const auto& move : moves_) {
    const int fd = ::open(move.first.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolFailure(describe(path_, errno));
    // EINVAL and EROFS mean that this file cannot be synced at all, which does not count as a
    // failed write.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    ::close(fd);
    if (!synced) throw ToolFailure(describe(path_, err));
  }
  displaced_ = displaced;
  finished_ = true;
}

void OutputFile::commit(const std::vector<std::string>& sidecars,
                        const std::vector<std::string>& displaced) {
  finish(sidecars, displaced);
  commit_outputs({this});
}

// Works in separate passes over all the outputs: finish, check, remove, move. A refusal in the
// first two passes leaves the final names as they were. Outputs already committed are skipped, so
// a second call does not move them again.
void commit_outputs(const std::vector<OutputFile*>& files) {
  for (OutputFile* f : files)
    if (!f->committed_) f->finish();
  // Every name about to be written or removed: checked before the first
  // rename, and no two of them one file.
  std::vector<std::pair<Place, const std::string*>> seen;
  for (const OutputFile* f : files) {
    if (f->committed_) continue;
    std::vector<const std::string*> names;
    for (const auto& m : f->moves_) names.push_back(&m.second);
    for (const auto& d : f->displaced_) names.push_back(&d);
    for (const std::string* name : names) {
      f->check_target(*name);
      // Compared by place, not by text, so that two spellings of one name are caught even before
      // the file exists.
      const auto place = place_of(*name);
      if (!place) continue;
      for (const auto& [p, other] : seen)
        if (p == *place)
          throw ToolFailure(quoted_name(*name) + ": written twice, also as " + quoted_name(*other));
      seen.emplace_back(*place, name);
    }
  }
  for (const OutputFile* f : files) {
    // Without replace_ there is nothing to remove: check_target() has already refused a displaced
    // file that exists.
    if (f->committed_ || !f->replace_) continue;
    for (const auto& d : f->displaced_)
      if (::unlink(d.c_str()) != 0 && errno != ENOENT)
        throw ToolFailure(quoted_name(d) + ": " + std::strerror(errno));
  }
  // Files placed where nothing was, taken back should a later move fail.
  std::vector<std::string> placed;
  try {
    for (OutputFile* f : files) {
      if (f->committed_) continue;
      for (const auto& [from, to] : f->moves_) {
        struct stat st;
        // Has to be found out before the move, after which the name exists either way. Without
        // replace_ a successful move proves that the name was free.
        const bool new_name = !f->replace_ || ::lstat(to.c_str(), &st) != 0;
        const int err = move_file(from, to, f->replace_);
        if (err == EEXIST) throw ToolFailure(quoted_name(to) + ": " + f->refusal_);
        if (err != 0) throw ToolFailure(quoted_name(to) + ": " + std::strerror(err));
        if (new_name) placed.push_back(to);
      }
      f->committed_ = true;
      f->temp_.keep();
    }
  } catch (...) {
    // Only names that were free before are taken back. A file that was replaced stays replaced,
    // since its old content is gone.
    for (const auto& p : placed) ::unlink(p.c_str());
    throw;
  }
}

}  // namespace dk::companion
