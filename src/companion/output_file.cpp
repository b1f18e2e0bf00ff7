#include "companion/output_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/write_fully.h"
#include "companion/cli.h"

namespace dk::tool {
namespace {

std::string describe(const std::string& path, int err) {
  return path + ": " + std::strerror(err);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Directory part with its slash ("" for the current one) and the rest.
std::pair<std::string, std::string> split_dir(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The extension of a file name, with its dot ("" when there is none).
std::string extension(const std::string& base) {
  const auto dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

// Temporaries to remove if a signal ends the process before commit. A
// process-wide table is unavoidable here: a signal handler has no other way
// to reach them. Slots hold fixed-size copies, so the handler only reads
// memory and calls unlink, which is async-signal-safe.
constexpr int kSlots = 8;
struct SignalSlot {
  std::atomic<bool> used{false};
  char path[4096];
};
std::array<SignalSlot, kSlots> g_slots;
std::atomic<bool> g_handlers_installed{false};

extern "C" void remove_temporaries_and_reraise(int sig) {
  for (auto& s : g_slots)
    if (s.used.load()) ::unlink(s.path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int register_for_signals(const std::string& temp) {
  if (temp.size() >= sizeof(g_slots[0].path)) return -1;
  if (!g_handlers_installed.exchange(true)) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old;
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = remove_temporaries_and_reraise;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
    }
  }
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    auto& s = g_slots[i];
    if (s.used.load()) continue;
    std::memcpy(s.path, temp.c_str(), temp.size() + 1);
    if (s.used.compare_exchange_strong(expected, true)) return i;
  }
  return -1;
}

void unregister(int slot) {
  if (slot >= 0) g_slots[slot].used.store(false);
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
  if (exists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

}  // namespace

OutputFile::OutputFile(std::string path, bool replace)
    : path_(std::move(path)), replace_(replace) {
  if (path_.empty()) throw ToolFailure("empty output file name");
  if (!replace_ && exists(path_))
    throw ToolFailure(path_ + ": file exists (use --force to replace it)");
  const auto [dir, base] = split_dir(path_);
  const std::string ext = extension(base);
  final_stem_ = path_.substr(0, path_.size() - ext.size());
  std::string templ = dir + "." + base.substr(0, base.size() - ext.size()) + ".XXXXXX" + ext;
  fd_ = ::mkstemps(templ.data(), static_cast<int>(ext.size()));
  if (fd_ < 0) throw ToolFailure(describe(path_, errno));
  temp_ = templ;
  temp_stem_ = temp_.substr(0, temp_.size() - ext.size());
  signal_slot_ = register_for_signals(temp_);
  // mkstemps makes the file private; the result gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) remove_temporaries();
  unregister(signal_slot_);
}

void OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) throw ToolFailure(path_ + ": output already closed");
  const int err = write_fully(fd_, bytes.data(), bytes.size(), EIO);
  if (err != 0) throw ToolFailure(describe(path_, err));
}

std::string OutputFile::final_name_for(const std::string& temp_name) const {
  if (temp_name.compare(0, temp_stem_.size(), temp_stem_) != 0)
    throw ToolFailure(temp_name + ": not a file of this output");
  return final_stem_ + temp_name.substr(temp_stem_.size());
}

void OutputFile::commit(const std::vector<std::string>& sidecars) {
  if (committed_) return;
  // The file's data on disk before its name: a crash never leaves a short
  // file under the final name.
  if (fd_ >= 0) {
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) throw ToolFailure(describe(path_, errno));
  }
  std::vector<std::pair<std::string, std::string>> moves;
  for (const auto& s : sidecars)
    if (s != temp_ && exists(s)) moves.emplace_back(s, final_name_for(s));
  moves.emplace_back(temp_, path_);
  for (const auto& [from, to] : moves) {
    const int fd = ::open(from.c_str(), O_RDONLY);
    if (fd < 0) throw ToolFailure(describe(path_, errno));
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    ::close(fd);
    if (!synced) throw ToolFailure(describe(path_, err));
    if (!replace_ && exists(to))
      throw ToolFailure(to + ": file exists (use --force to replace it)");
  }
  for (const auto& [from, to] : moves) {
    const int err = move_file(from, to, replace_);
    if (err == EEXIST) throw ToolFailure(to + ": file exists (use --force to replace it)");
    if (err != 0) throw ToolFailure(describe(to, err));
  }
  committed_ = true;
}

void OutputFile::remove_temporaries() noexcept {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  // Sidecars a library may have written: every name starting with the
  // temporary's stem (unique, from mkstemps).
  const auto [dir, stem] = split_dir(temp_stem_);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0)
      ::unlink((dir + name).c_str());
  }
  ::closedir(d);
}

}  // namespace dk::tool
