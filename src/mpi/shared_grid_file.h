// GRID.OUT as the other ranks see it: rank 0 creates the file and tells
// them which file it is; a rank that finds that very file under that name
// opens it to write its blocks' records at the offsets rank 0 gives. A rank
// on a machine where the name leads elsewhere (a working directory that is
// not shared) never writes there: its records go to rank 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dk::mpi {

// What tells one file from another: on one machine its device and inode;
// across machines, only on a file system that machines share, the inodes of
// the file and of its directory.
struct FileIdentity {
  std::string host;
  std::uint64_t device = 0, inode = 0;
  std::uint64_t dir_device = 0, dir_inode = 0;
  std::int64_t fs_type = 0;  // statfs's f_type
};

// The open file `fd`, in the current directory; an identity
// that matches nothing where the system cannot say.
FileIdentity identify(int fd);
// Whether `here` (a file found under the name) is the file `there` (rank 0's).
bool same_file(const FileIdentity& here, const FileIdentity& there);
// Whether files of type `fs_type` (statfs's f_type) can be shared by machines.
bool network_file_system(std::int64_t fs_type);

// A block's records to write at `offset` in GRID.OUT, from their byte
// `from` on (more than 0 where an earlier write got that far). Blocks that
// begin before point `settled` are on file for good.
struct Placement {
  std::int64_t first = 0;
  std::uint64_t offset = 0;
  std::uint64_t from = 0;
  std::int64_t settled = 0;
};

// How far a placed block's records got: `reached` of them on file from
// their start, and the error that stopped the writing (0: none).
struct Written {
  std::int64_t first = 0;
  std::uint64_t reached = 0;
  int error = 0;
};

// While rank 0 lives, it holds a lock on one byte far beyond any record
// (POSIX record locks, which end with the process that holds them, on any
// machine that shares the file). Another rank writes a block only under a
// lock of the block's bytes, and only while rank 0's lock is there: rank 0,
// ended from outside, takes the lock of all the records, so that the write
// under way ends first, cuts the file back to the records on file in
// order, and no rank writes after it.
//
// Rank 0: takes the lock; false where the file system has no locks (the
// records then all go to rank 0, which writes them in order).
bool hold_writers_lock(int fd);
void release_writers_lock(int fd);
// Rank 0, ended from outside (async-signal-safe): waits for the writes
// under way (a quarter of a second at most), then cuts the file to `size`
// where it is longer.
void cut_for_good(int fd, std::uint64_t size) noexcept;

// A rank's blocks' records, kept until rank 0 says where they go.
class KeptRecords {
 public:
  KeptRecords() = default;
  KeptRecords(const KeptRecords&) = delete;
  KeptRecords& operator=(const KeptRecords&) = delete;
  ~KeptRecords() { close(); }

  // Opens GRID.OUT if it is rank 0's `file` and rank 0's lock is seen on
  // it; whether it did.
  bool open(const FileIdentity& file);
  bool is_open() const { return fd_ >= 0; }
  // The records of the block that begins at `first`, taken out of
  // `records` (left empty, with a buffer for the next block).
  void keep(std::int64_t first, std::string& records);
  Written write(const Placement& p);
  // The records of blocks that begin before `settled` are no longer needed.
  void drop_before(std::int64_t settled);
  // 0, or the error of closing.
  int close();

 private:
  int fd_ = -1;
  std::map<std::int64_t, std::string> blocks_;
  std::vector<std::string> spare_;
};

}  // namespace dk::mpi
