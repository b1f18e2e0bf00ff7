// GRID.OUT written at offsets by several ranks, as rank 0 directs it. A
// block's offset is the length of the records before it, known once those
// blocks are back; its records are written there by the rank that holds
// them (the one that computed them, where it could open the file; else
// rank 0), while the ranks compute on. A block's report lines go out once
// its records are on file, so that where a write fails the report ends
// where one writer's would.
//
// A write may fail (a full disk). Writes made side by side can fill the
// disk out of order and leave records beyond the gap, so then the writer
// waits for every write under way, cuts the file back to what reached it in
// order, and from there writes one block at a time, in order, as one
// writer does: the first write that fails then leaves the file as one
// writer's would, and the lines go on up to the point whose record
// completed the first 1024-byte block that did not reach the file.
//
// The writer keeps the state of the blocks' records only; the messages and
// the file are reached through Ports, so that it runs without MPI in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "mpi/shared_grid_file.h"
#include "runs/output_buffer.h"

namespace dk::mpi {

class OffsetWriter {
 public:
  // What the writer acts through.
  class Ports {
   public:
    virtual ~Ports() = default;
    // Asks `rank` to write its records of a block (answered by written()).
    virtual void place(int rank, const Placement& p) = 0;
    // Rank 0's own write, as GridFile::write_at.
    virtual int write_at(std::uint64_t offset, std::string_view bytes, std::size_t* written) = 0;
    // As GridFile::cut_to.
    virtual void cut_to(std::uint64_t size) = 0;
  };

  // A write that failed for good, as one writer's would have: the end of
  // the 1024-byte block it did not complete, and its error.
  struct Failed {
    std::uint64_t block_end = 0;
    int error = 0;
  };

  // What the block whose lines go next may do.
  enum class Turn {
    kWait,   // its records are not (all) on file yet, or it is not back
    kAgain,  // the writing starts again from it: place() before asking again
    kLines,  // its lines go out (up to the failure, where failed() says so)
  };

  // `block_points` points to a block; `at_offsets`: the records are written
  // here (a grid run), else only the order of the lines is kept.
  OffsetWriter(Ports& ports, std::int64_t block_points, bool at_offsets);

  // Block `block` is back, its records (`size` bytes) held by `owner`; for
  // rank 0's own, `records` (which stay valid until done()). `fails`: the
  // block ends in a failure, so no block after it is placed.
  void arrived(std::int64_t block, int owner, std::uint64_t size, std::string_view records,
               bool fails);
  // A rank's answer to a placement; false when nothing of that was asked
  // of it (rank 0 and that rank are out of step).
  bool written(int from, const Written& w);
  // Places every block that can be placed now.
  void place();
  Turn turn();
  // The block's lines are out: the next block's turn.
  void done();

  std::int64_t next_write() const { return next_write_; }
  // Once a write has failed for good, where the lines stop.
  const std::optional<Failed>& failed() const { return failed_; }
  // With failed(): how many of the points `ends` (of block next_write())
  // have their lines before the failure is raised; nullopt: all of them.
  std::optional<std::size_t> lines_before_failure(std::span<const OutputBuffer::End> ends) const;
  // Of the block whose lines are being written: the length of the records
  // that one writer would have written by now (kept by write_in_order).
  std::size_t* lines_records() { return &lines_records_; }

  // Placements not yet answered; an answer that comes while the run ends.
  int in_flight() const { return in_flight_; }
  void answer_while_ending() { --in_flight_; }
  // The run ends early, every placement answered: the file is cut back to
  // what one writer would have written by now.
  void cut_at_early_end();
  // The length of the records on file in order, with their lines out: what
  // a cut leaves at any moment.
  std::uint64_t ordered_prefix() const { return write_offset_; }

 private:
  enum class Records { kWaiting, kPlaced, kOnFile, kFailed };
  struct Entry {
    int owner = 0;  // the rank that holds its records (0: `own`)
    std::uint64_t size = 0;
    std::string_view own;
    bool fails = false;
    Records records = Records::kWaiting;
    std::uint64_t offset = 0;   // where they begin in GRID.OUT, once placed
    std::uint64_t reached = 0;  // how many of them are on file
    int error = 0;              // of the write that stopped short
  };

  Ports& ports_;
  const std::int64_t size_;
  const bool at_offsets_;
  std::map<std::int64_t, Entry> blocks_;  // back, lines not yet out
  std::int64_t next_write_ = 0;           // the next block whose lines go out
  std::int64_t next_place_ = 0;           // the next block whose records to place
  std::int64_t offsets_set_ = 0;          // blocks before this have their offset
  std::uint64_t next_offset_ = 0;         // the offset of block offsets_set_
  std::uint64_t write_offset_ = 0;        // the offset of block next_write_
  std::int64_t last_placed_ = -1;         // a block that failed: nothing after it is placed
  int in_flight_ = 0;                     // placed, its answer not yet in
  bool one_by_one_ = false;               // one write at a time, in order
  bool draining_ = false;                 // a write failed: no more until all are in
  std::optional<Failed> failed_;
  std::size_t lines_records_ = 0;
};

}  // namespace dk::mpi
