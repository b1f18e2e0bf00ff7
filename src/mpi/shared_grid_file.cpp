#include "mpi/shared_grid_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <climits>

#include "base/write_fully.h"
#include "report/grid_file.h"

namespace dk::mpi {
namespace {

// Rank 0's byte: beyond any file of records, within every off_t.
constexpr off_t kRank0Byte = off_t{1} << 62;
// How long rank 0, ended, waits for a write under way: 25 x 10 ms.
constexpr int kCutTries = 25;
constexpr long kCutPauseNs = 10 * 1000 * 1000;

bool lock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock l = {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = start;
  l.l_len = length;
  for (;;) {
    if (fcntl(fd, wait ? F_SETLKW : F_SETLK, &l) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether rank 0 still holds its byte.
bool rank0_alive(int fd) {
  struct flock l = {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = kRank0Byte;
  l.l_len = 1;
  if (fcntl(fd, F_GETLK, &l) != 0) return false;
  return l.l_type != F_UNLCK;
}

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

bool network_file_system(std::int64_t fs_type) {
  // NFS, SMB/CIFS (three magics), Lustre, GPFS, CephFS, BeeGFS, AFS, GFS2,
  // OCFS2, PanFS. Not FUSE and 9p, whose inode numbers may be made up.
  // clang-format off
  switch (static_cast<std::uint32_t>(fs_type)) {
    case 0x6969: case 0x517B: case 0xFF534D42: case 0xFE534D42: case 0x0BD00BD0:
    case 0x47504653: case 0x00C36400: case 0x19830326: case 0x5346414F:
    case 0x01161970: case 0x7461636F: case 0xAAD7AAEA:
      return true;
    default:
      return false;
  }
  // clang-format on
}

FileIdentity identify(int fd) {
  FileIdentity id;
  struct stat file, dir;
  struct statfs fs;
  if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || stat(".", &dir) != 0 ||
      fstatfs(fd, &fs) != 0)
    return {};
  id.host = host_name();
  id.device = file.st_dev;
  id.inode = file.st_ino;
  id.dir_device = dir.st_dev;
  id.dir_inode = dir.st_ino;
  id.fs_type = static_cast<std::int64_t>(fs.f_type);
  return id;
}

bool same_file(const FileIdentity& here, const FileIdentity& there) {
  // An identity that could not be taken has an empty host and inode 0, so two failed lookups do
  // not match each other.
  if (here.host.empty() || there.host.empty() || here.inode == 0) return false;
  if (here.host == there.host) return here.device == there.device && here.inode == there.inode;
  // Each machine numbers its devices itself, so between hosts they are not compared.
  return network_file_system(here.fs_type) && here.fs_type == there.fs_type &&
         here.inode == there.inode && here.dir_inode == there.dir_inode;
}

bool hold_writers_lock(int fd) { return lock(fd, F_WRLCK, kRank0Byte, 1, false); }

void release_writers_lock(int fd) { lock(fd, F_UNLCK, kRank0Byte, 1, false); }

void cut_for_good(int fd, std::uint64_t size) noexcept {
  // Every record's byte, up to rank 0's own, held until this process ends,
  // so that a write under way ends first. A writer that keeps its block's
  // lock for longer is stopped (SIGSTOP, a debugger), not writing: waiting
  // for it would outlast the launcher's patience, and its SIGKILL would
  // leave the file uncut. So the wait is bounded, and the file is cut all
  // the same.
  for (int tries = 0; tries < kCutTries && !lock(fd, F_WRLCK, 0, kRank0Byte, false); ++tries) {
    struct timespec pause = {0, kCutPauseNs};
    nanosleep(&pause, nullptr);
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > size)
    (void)!ftruncate(fd, static_cast<off_t>(size));
}

bool KeptRecords::open(const FileIdentity& file) {
  close();
  // Never created, never through a link: only the file rank 0 made.
  const int fd = ::open(GridFile::kName, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  // Only under rank 0's lock (see hold_writers_lock): where this rank cannot
  // see it (no locks here), its records go to rank 0.
  if (!same_file(identify(fd), file) || !rank0_alive(fd)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void KeptRecords::keep(std::int64_t first, std::string& records) {
  std::string& kept = blocks_[first];
  kept.swap(records);
  records.clear();
  if (!spare_.empty()) {
    records.swap(spare_.back());
    spare_.pop_back();
  }
}

Written KeptRecords::write(const Placement& p) {
  drop_before(p.settled);
  Written w;
  w.first = p.first;
  const auto it = blocks_.find(p.first);
  if (it == blocks_.end() || p.from > it->second.size()) {
    w.error = EIO;  // rank 0 and this rank out of step: reported as a failed write
    return w;
  }
  const std::string_view rest = std::string_view(it->second).substr(p.from);
  const auto at = static_cast<off_t>(p.offset + p.from);
  const auto length = static_cast<off_t>(rest.size());
  // Under the lock of its bytes, and only while rank 0 is there to cut the
  // file back should the job be ended from outside.
  w.reached = p.from;
  if (rest.empty()) return w;
  if (!lock(fd_, F_WRLCK, at, length, true) || !rank0_alive(fd_)) {
    lock(fd_, F_UNLCK, at, length, false);
    w.error = EIO;
    return w;
  }
  std::size_t written = 0;
  w.error = write_fully_at(fd_, rest.data(), rest.size(), p.offset + p.from, ENOSPC, &written);
  w.reached = p.from + written;
  lock(fd_, F_UNLCK, at, length, false);
  return w;
}

void KeptRecords::drop_before(std::int64_t settled) {
  // The map is ordered by first point, so the loop can stop at the first unsettled block.
  for (auto it = blocks_.begin(); it != blocks_.end() && it->first < settled;) {
    spare_.push_back(std::move(it->second));
    spare_.back().clear();
    it = blocks_.erase(it);
  }
  // A few buffers are worth keeping; more only hold memory.
  if (spare_.size() > 4) spare_.resize(4);
}

int KeptRecords::close() {
  blocks_.clear();
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  fd_ = -1;
  // On Linux the descriptor is released even when close is interrupted, so EINTR is no failure and
  // no reason to retry.
  return rc != 0 && errno != EINTR ? errno : 0;
}

}  // namespace dk::mpi
