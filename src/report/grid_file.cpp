#include "report/grid_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "base/failure.h"
#include "report/layouts.h"
#include "base/write_fully.h"

namespace dk {

GridFile::~GridFile() { close_quietly(); }

void GridFile::open() {
  constexpr int kNew = O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kMode = 0644;
  // Read-write first, then read-only, then write-only, as the file system allows.
  int fd = ::open(kName, O_RDWR | kNew, kMode);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = ::open(kName, O_RDONLY | kNew, kMode);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = ::open(kName, O_WRONLY | kNew, kMode);
  if (fd < 0) fail_file(open_error_number(errno), FileOp::Open, kName);
  fd_ = fd;
  buf_.reserve(2 * kBlock);
}

std::size_t GridFile::append_points(std::string_view records, const std::size_t* ends,
                                    std::size_t n) {
  const std::size_t before = buf_.size();  // less than a block, from earlier points
  buf_.append(records);
  const std::size_t whole = buf_.size() / kBlock * kBlock;
  if (whole == 0) return n;
  std::size_t written = 0;
  if (const int err = write_fully(fd_, buf_.data(), whole, ENOSPC, &written)) {
    // What reached the file stays; nothing more is written after a failure.
    failed_ = true;
    error_ = err;
    const std::size_t failed_block_end = (written / kBlock + 1) * kBlock;
    std::size_t p = 0;
    while (before + ends[p] < failed_block_end) ++p;  // stops: the last end is beyond
    return p;
  }
  buf_.erase(0, whole);
  return n;
}

void GridFile::raise_write_failure() {
  fail_file(write_error_number(error_), FileOp::Write, kName);
}

int GridFile::write_at(std::uint64_t offset, std::string_view bytes, std::size_t* written) {
  return write_fully_at(fd_, bytes.data(), bytes.size(), offset, ENOSPC, written);
}

void GridFile::cut_to(std::uint64_t size) noexcept {
  // Should the cut fail, the bytes beyond stay; the failure that led here
  // is reported all the same.
  (void)!::ftruncate(fd_, static_cast<off_t>(size));
}

void GridFile::note_write_failure(int err, bool at_close) {
  failed_ = true;
  error_ = err;
  fail_at_close_ = at_close;
}

void GridFile::write_block(const char* p, std::size_t n) {
  if (const int err = write_fully(fd_, p, n, ENOSPC)) {
    // What reached the file stays; nothing more is written after a failure.
    failed_ = true;
    error_ = err;
    raise_write_failure();
  }
}

void GridFile::close() {
  if (fd_ < 0) return;
  try {
    std::string pending;
    pending.swap(buf_);
    if (!failed_) write_block(pending.data(), pending.size());
    if (fail_at_close_) raise_write_failure();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) fail_file(write_error_number(errno), FileOp::Write, kName);
}

void GridFile::close_quietly() noexcept {
  try {
    close();
  } catch (const RunFailure&) {
  }
}

}  // namespace dk
