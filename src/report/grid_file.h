// GRID.OUT: the grid results file, always created new in the current
// directory, written in 1024-byte blocks (several of them in one call where
// they are ready together).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dk {

class GridFile {
 public:
  static constexpr const char* kName = "GRID.OUT";
  static constexpr std::size_t kBlock = 1024;

  GridFile() = default;
  GridFile(const GridFile&) = delete;
  GridFile& operator=(const GridFile&) = delete;
  ~GridFile();

  // Create the file; an existing file (or symbolic link) of that name is
  // never opened, followed or changed: that is error 6415.
  void open();
  bool is_open() const { return fd_ >= 0; }

  // Append the records of n points, laid out by append_grid_record, point
  // i's ending at ends[i] in `records`; every whole block then buffered is written with
  // one call, which leaves the file as the blocks one by one would. Returns
  // n, or, when the writing fails, the index of the point whose record
  // completed the first block not written in full: the point at which
  // appending them one by one would have failed. raise_write_failure() then
  // reports that failure.
  std::size_t append_points(std::string_view records, const std::size_t* ends, std::size_t n);
  [[noreturn]] void raise_write_failure();

  // Where the records are written at their offsets, by several processes
  // (this one among them), in place of append_points:
  // `bytes` at `offset`; 0, or the error, with `written` receiving how much went.
  int write_at(std::uint64_t offset, std::string_view bytes, std::size_t* written);
  // Cut back to the first `size` bytes, what one writer would have left.
  void cut_to(std::uint64_t size) noexcept;
  // A write of the records failed with `err`: nothing more is written, and
  // raise_write_failure() reports it; with `at_close`, so does close(), as
  // the write of the last buffered block would.
  void note_write_failure(int err, bool at_close);
  // Identifies the open file (st_dev and st_ino of fstat).
  int descriptor() const { return fd_; }

  // Write what is buffered and close. Write errors are 6421/6422.
  void close();
  // The same at a failure exit, where a second failure is not reported.
  void close_quietly() noexcept;

 private:
  void write_block(const char* p, std::size_t n);
  int fd_ = -1;
  bool failed_ = false;
  bool fail_at_close_ = false;
  int error_ = 0;  // of the failed write
  std::string buf_;
};

}  // namespace dk
