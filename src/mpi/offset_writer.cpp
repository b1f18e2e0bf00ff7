/*
 * Steers the writing of GRID.OUT with two cursors over the blocks that are back. arrived() enters
 * a block, place() moves next_place_ forward and starts the writes, written() takes another rank's
 * answer, and turn() tells whether the block at next_write_ may have its lines written; done()
 * then drops it. turn() answers kWait instead of waiting, so the caller has to ask again once more
 * blocks or answers are in.
 */
#include "mpi/offset_writer.h"

#include <algorithm>
#include <iterator>

#include "report/grid_file.h"

namespace dk::mpi {

OffsetWriter::OffsetWriter(Ports& ports, std::int64_t block_points, bool at_offsets)
    : ports_(ports), size_(block_points), at_offsets_(at_offsets) {}

void OffsetWriter::arrived(std::int64_t block, int owner, std::uint64_t size,
                           std::string_view records, bool fails) {
  Entry& e = blocks_[block];
  e.owner = owner;
  e.size = size;
  e.own = records;
  e.fails = fails;
}

bool OffsetWriter::written(int from, const Written& w) {
  const auto it = blocks_.find(w.first / size_);
  if (it == blocks_.end() || it->second.records != Records::kPlaced || it->second.owner != from)
    return false;
  Entry& e = it->second;
  e.reached = w.reached;
  e.error = w.error;
  e.records = w.error ? Records::kFailed : Records::kOnFile;
  if (w.error) draining_ = true;
  --in_flight_;
  return true;
}

void OffsetWriter::place() {
  while (at_offsets_ && !failed_ && !draining_ && !(one_by_one_ && in_flight_ > 0) &&
         (last_placed_ < 0 || next_place_ <= last_placed_)) {
    const auto it = blocks_.find(next_place_);
    if (it == blocks_.end()) return;
    Entry& e = it->second;
    // An offset is set once, in block order: sizes 500 and 700 give 0, 500, then 1200. A restart
    // passes here again and keeps it.
    if (next_place_ == offsets_set_) {
      e.offset = next_offset_;
      next_offset_ += e.size;
      ++offsets_set_;
    }
    if (e.fails) last_placed_ = next_place_;
    const std::int64_t first = next_place_ * size_;
    ++next_place_;
    if (e.reached == e.size) {
      e.records = Records::kOnFile;
    } else if (e.owner != 0) {
      ports_.place(e.owner, Placement{first, e.offset, e.reached, next_write_ * size_});
      e.records = Records::kPlaced;
      ++in_flight_;
    } else {
      std::size_t written = 0;
      e.error = ports_.write_at(e.offset + e.reached, e.own.substr(e.reached), &written);
      e.reached += written;
      e.records = e.error ? Records::kFailed : Records::kOnFile;
      if (e.error) draining_ = true;
    }
  }
}

OffsetWriter::Turn OffsetWriter::turn() {
  const auto it = blocks_.find(next_write_);
  if (it == blocks_.end()) return Turn::kWait;
  if (!at_offsets_ || failed_) return Turn::kLines;
  Entry& e = it->second;
  if (e.records == Records::kWaiting || e.records == Records::kPlaced) return Turn::kWait;
  if (e.records == Records::kFailed) {
    if (!one_by_one_) {
      // A write still under way could land beyond the cut and leave a gap again, so all answers
      // must be in first.
      if (in_flight_ > 0) return Turn::kWait;
      ports_.cut_to(e.offset + e.reached);
      one_by_one_ = true;
      draining_ = false;
      // The cut removed the later blocks' bytes, so they start from nothing; this block keeps its
      // reached and goes on from there.
      for (auto q = std::next(it); q != blocks_.end() && q->first < next_place_; ++q) {
        q->second.records = Records::kWaiting;
        q->second.reached = 0;
      }
      e.records = Records::kWaiting;
      next_place_ = next_write_;
      return Turn::kAgain;
    }
    const std::uint64_t at = e.offset + e.reached;
    // Gives the end of the unfinished block: with 1024 bytes to a block, a stop at 2500 gives
    // 3072, and so does one at exactly 2048.
    failed_ = Failed{(at / GridFile::kBlock + 1) * GridFile::kBlock, e.error};
  }
  return Turn::kLines;
}

void OffsetWriter::done() {
  const auto it = blocks_.find(next_write_);
  if (it != blocks_.end()) {
    write_offset_ += it->second.size;
    blocks_.erase(it);
  }
  lines_records_ = 0;
  ++next_write_;
}

std::optional<std::size_t> OffsetWriter::lines_before_failure(
    std::span<const OutputBuffer::End> ends) const {
  if (!failed_) return std::nullopt;
  // The point whose record would have completed the block that failed:
  // its line is the last.
  const auto meets = std::find_if(ends.begin(), ends.end(), [&](const OutputBuffer::End& e) {
    // e.grid counts from this block's start: with write_offset_ 2000 and block_end 3072, the first
    // point whose e.grid is 1072 or more meets it.
    return write_offset_ + e.grid >= failed_->block_end;
  });
  if (meets == ends.end()) return std::nullopt;
  return static_cast<std::size_t>(meets - ends.begin()) + 1;
}

void OffsetWriter::cut_at_early_end() {
  if (at_offsets_ && !failed_) ports_.cut_to(write_offset_ + lines_records_);
}

}  // namespace dk::mpi
