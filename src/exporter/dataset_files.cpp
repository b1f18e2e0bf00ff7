#include "exporter/dataset_files.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "companion/signal_cleanup.h"

namespace dk::exporter {
namespace {

struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The names (without directory) of the files GDAL lists for the raster at
// `path` when `driver` reads it.
std::vector<std::string> listed_files(const std::string& path, const std::string& driver) {
  const char* const drivers[] = {driver.c_str(), nullptr};
  Dataset ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr,
                               nullptr));
  std::vector<std::string> names;
  if (!ds) return names;
  const CPLStringList files(ds->GetFileList(), TRUE);
  const std::string dir = companion::directory_part(path);
  for (int i = 0; i < files.size(); ++i) {
    const std::string f = files[i];
    // Files elsewhere (a VRT's sources, say) are not the dataset's to replace.
    if (companion::directory_part(f) == dir) names.push_back(companion::file_name(f));
  }
  return names;
}

// A directory of symbolic links, removed with its links.
class LinkDirectory {
 public:
  explicit LinkDirectory(const std::string& beside) {
    std::string templ = companion::directory_part(beside) + ".dk.XXXXXX";
    if (!::mkdtemp(templ.data())) return;
    path_ = templ;
    on_signal_.emplace_back(path_, true);
  }
  ~LinkDirectory() {
    for (const auto& l : links_) ::unlink(l.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  LinkDirectory(const LinkDirectory&) = delete;
  LinkDirectory& operator=(const LinkDirectory&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // A link `name` to the file `target` of the directory beside this one;
  // 0 or the error.
  int link(const std::string& name, const std::string& target) {
    const std::string at = path_ + "/" + name;
    if (::symlink(("../" + target).c_str(), at.c_str()) != 0) return errno;
    links_.push_back(at);
    on_signal_.emplace_back(at);
    return 0;
  }

 private:
  std::string path_;
  std::vector<std::string> links_;
  std::vector<companion::RemovedOnSignal> on_signal_;
};

}  // namespace

std::vector<std::string> displaced_dataset_files(
    const std::string& final_path,
    const std::vector<std::pair<std::string, std::string>>& new_files, const std::string& driver) {
  const std::string dir = companion::directory_part(final_path);
  const std::string prefix = companion::file_name(companion::without_extension(final_path)) + ".";
  std::vector<std::string> ours;
  for (const auto& f : new_files) ours.push_back(companion::file_name(f.second));
  const auto counts = [&](const std::string& name) {
    return name.compare(0, prefix.size(), prefix) == 0 && !contains(ours, name);
  };

  std::vector<std::string> found;
  struct stat st;
  if (::lstat(final_path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    for (const auto& name : listed_files(final_path, driver))
      if (counts(name) && !contains(found, name)) found.push_back(name);

  std::vector<std::string> lying;
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (counts(e->d_name)) lying.push_back(e->d_name);
    ::closedir(d);
  }
  if (!lying.empty()) {
    // Where no links can be made (a file system without them), only the
    // replaced dataset's own files count: guessing could remove others.
    LinkDirectory links(final_path);
    bool linked = links.made();
    for (const auto& [temp, final_name] : new_files) {
      if (!linked) break;
      const int err = links.link(companion::file_name(final_name), companion::file_name(temp));
      // A name too long for a link is too long for the file itself.
      if (err == ENAMETOOLONG)
        throw companion::ToolFailure(companion::quoted_name(final_name) + ": " +
                                     std::strerror(err));
      linked = err == 0;
    }
    for (const auto& name : lying) linked = linked && links.link(name, name) == 0;
    if (linked)
      for (const auto& name :
           listed_files(links.path() + "/" + companion::file_name(final_path), driver))
        if (contains(lying, name) && !contains(found, name)) found.push_back(name);
  }
  std::vector<std::string> paths;
  for (const auto& name : found) paths.push_back(dir + name);
  return paths;
}

}  // namespace dk::exporter
