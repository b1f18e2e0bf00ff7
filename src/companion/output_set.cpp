#include "companion/output_set.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"

namespace dk::tool {
namespace {

// Where a name puts a file: the file itself when it exists, else its name
// in its directory (the directory by identity).
struct Place {
  FileIdentity id;
  std::string name;  // "" for an existing file
  bool operator==(const Place&) const = default;
};

std::optional<Place> place_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return Place{{st.st_dev, st.st_ino}, ""};
  const std::string dir = directory_part(path);
  const auto d = identity_of(dir.empty() ? "." : dir);
  if (!d) return std::nullopt;
  return Place{*d, file_name(path)};
}

// Moves `from` to `to`; without `replace` never over an existing file.
int move_file(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  // A hard link fails when the target exists, so nothing is ever replaced.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  const int err = errno;
  if (err == EEXIST) return EEXIST;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  return errno;
#else
  // A file system without hard links: check, then rename (a narrow race).
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

}  // namespace

OutputSet::OutputSet(const std::vector<std::string>& inputs, std::string refusal,
                     const std::vector<FileIdentity>& open_inputs) {
  auto p = std::make_shared<ProtectedFiles>();
  for (const auto& in : inputs)
    if (const auto id = identity_of(in)) p->files.push_back(*id);
  p->files.insert(p->files.end(), open_inputs.begin(), open_inputs.end());
  p->refusal = std::move(refusal);
  inputs_ = std::move(p);
}

OutputFile& OutputSet::add(std::string path, bool replace, std::string exists_refusal) {
  const auto place = place_of(path);
  for (const auto& other : outputs_) {
    if (other->path() == path) throw UsageError(always_quoted_name(path) + " named for two outputs");
    if (place && place == place_of(other->path()))
      throw UsageError(always_quoted_name(other->path()) + " and " + always_quoted_name(path) +
                       " are one file, named for two outputs");
  }
  outputs_.push_back(
      std::make_unique<OutputFile>(std::move(path), replace, std::move(exists_refusal), inputs_));
  return *outputs_.back();
}

void OutputSet::commit() {
  std::vector<OutputFile*> files;
  for (const auto& f : outputs_) files.push_back(f.get());
  commit_files(files);
}

void OutputSet::commit_files(const std::vector<OutputFile*>& files) {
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
      const auto place = place_of(*name);
      if (!place) continue;
      for (const auto& [p, other] : seen)
        if (p == *place)
          throw ToolFailure(quoted_name(*name) + ": written twice, also as " + quoted_name(*other));
      seen.emplace_back(*place, name);
    }
  }
  for (const OutputFile* f : files) {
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
    for (const auto& p : placed) ::unlink(p.c_str());
    throw;
  }
}

}  // namespace dk::tool
