// What the ranks send each other, as bytes: a read of the deck, a block of
// points to estimate, a block's output (with its failure, if it has one),
// which file GRID.OUT is, where a block's records go and how far they got,
// the job's exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "mpi/comm.h"
#include "mpi/shared_grid_file.h"
#include "runs/output_buffer.h"

namespace dk::mpi {

// One read of the deck as rank 0's reader saw it: bytes, the end (got 0)
// or an error of the operating system (got -1, errno `error`).
struct DeckPiece {
  long got = 0;
  int error = 0;
  std::string bytes;
};

// Points [first, end) of the run.
struct Block {
  std::int64_t first = 0;
  std::int64_t end = 0;
};

// A block handed out, and how far the blocks are written for good (see
// Placement), so that the rank can let go of its records before that.
struct Assignment {
  Block block;
  std::int64_t settled = 0;
};

// A block's output: points first .. end - 1 laid out by the run's
// PointLayout, in order; then, if the block did not reach its end, the
// failure at point `end`. A cross-validation's terms of those points go
// along (element j is point first + j), since its summary is made where
// the report is written. Where `records_kept`, the GRID.OUT records are
// not in `output` but with the rank that computed them (their ends are).
struct BlockResult {
  std::int64_t first = 0;
  std::int64_t end = 0;
  std::optional<RunFailure> failure;
  OutputBuffer output;
  bool records_kept = false;
  std::vector<float> ERROR, VAR, JNIFE;
};

std::string encode(const DeckPiece& p);
DeckPiece decode_piece(std::string_view bytes);
std::string encode(const Assignment& a);
Assignment decode_assignment(std::string_view bytes);
std::string encode(const FileIdentity& id);
FileIdentity decode_identity(std::string_view bytes);
std::string encode(const Placement& p);
Placement decode_placement(std::string_view bytes);
std::string encode(const Written& w);
Written decode_written(std::string_view bytes);
std::string encode(const BlockResult& r);
// Into `bytes`, whose buffer is reused.
void encode(const BlockResult& r, std::string& bytes);
// A block whose first point is `first` answered with `f` there: none of
// its points estimated.
BlockResult failed_block(std::int64_t first, RunFailure f);

// A block's result as it reaches rank 0. From another rank: the message,
// `result` without its output, and where in the message each point's
// bytes are, so that they are written from there. From rank 0's own
// threads: `result` as computed, the message empty.
struct ArrivedResult {
  Message message;
  BlockResult result;
  std::vector<OutputBuffer::End> ends;
  // The length of its GRID.OUT records, wherever they are.
  std::uint64_t records_size() const;
  struct Text {
    std::size_t at = 0, size = 0;
  } report, grid, warnings;
  OutputView points() const;
};

// `r.message`'s bytes into the rest of `r`, whose buffers are reused.
void decode_result(ArrivedResult& r);
std::string encode_status(int status);
int decode_status(std::string_view bytes);

}  // namespace dk::mpi
