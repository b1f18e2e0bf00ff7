/*
 * Lets a rank write its own blocks' records into GRID.OUT once it has shown that the file it finds
 * is rank 0's. KeptRecords::open() passes the descriptor through identify() and same_file() and
 * keeps it only on a match. From then on keep() stores records under their block's first point,
 * write() puts them at the offset given, and drop_before() turns settled blocks' strings into
 * spare buffers for keep().
 */
#include "mpi/shared_grid_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/write_fully.h"
#include "report/grid_file.h"

namespace dk::mpi {
namespace {

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

bool network_file_system(std::int64_t fs_type) {
  // NFS, SMB/CIFS (three magics), Lustre, GPFS, CephFS, BeeGFS, AFS, GFS2,
  // OCFS2, PanFS. Not FUSE and 9p, whose inode numbers may be made up.
  switch (static_cast<std::uint32_t>(fs_type)) {
    case 0x6969: case 0x517B: case 0xFF534D42: case 0xFE534D42: case 0x0BD00BD0:
    case 0x47504653: case 0x00C36400: case 0x19830326: case 0x5346414F:
    case 0x01161970: case 0x7461636F: case 0xAAD7AAEA:
      return true;
    default:
      return false;
  }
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

bool KeptRecords::open(const FileIdentity& file) {
  close();
  // Never created, never through a link: only the file rank 0 made.
  const int fd = ::open(GridFile::kName, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  if (!same_file(identify(fd), file)) {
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
  // This runs before the lookup, so a placement whose own first is below its settled finds nothing
  // and reports EIO.
  drop_before(p.settled);
  Written w;
  w.first = p.first;
  const auto it = blocks_.find(p.first);
  if (it == blocks_.end() || p.from > it->second.size()) {
    w.error = EIO;  // rank 0 and this rank out of step: reported as a failed write
    return w;
  }
  const std::string_view rest = std::string_view(it->second).substr(p.from);
  std::size_t written = 0;
  w.error = write_fully_at(fd_, rest.data(), rest.size(), p.offset + p.from, ENOSPC, &written);
  // Counted from the block's start: from 100 with 50 bytes written gives 150, the from of a
  // further attempt.
  w.reached = p.from + written;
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
