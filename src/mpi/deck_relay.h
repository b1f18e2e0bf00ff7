// The deck, read once: rank 0 reads it from the file the program opened
// and passes every read on, as it makes it, to the other ranks, whose
// readers parse the very same bytes without opening anything. A read
// error or the end of the deck reaches them at the same place, and a deck
// that never ends (/dev/zero) fails on every rank as the program's reader
// fails on it.
#pragma once

#include <stdexcept>

#include "base/byte_source.h"

namespace dk::mpi {

// The job has ended with this status (rank 0 said so).
struct JobEnded {
  int status;
};

// Rank 0's source: the deck's descriptor, every read sent on.
class DeckSender final : public ByteSource {
 public:
  DeckSender(int fd, int ranks) : fd_(fd), ranks_(ranks) {}
  long read(char* buf, std::size_t n) override;

 private:
  FdSource fd_;
  int ranks_;
};

// Another rank's source: the reads rank 0 sends. Raises JobEnded when rank
// 0 ends the job instead (it failed before reading on).
class DeckReceiver final : public ByteSource {
 public:
  long read(char* buf, std::size_t n) override;

 private:
  std::string left_;  // of a piece larger than the read asked for
};

}  // namespace dk::mpi
