// The few point-to-point exchanges the ranks make, over MPI_COMM_WORLD:
// messages of bytes, each with a tag that says what it is.
#pragma once

#include <mpi.h>

#include <string>
#include <string_view>

namespace dk::mpi {

enum Tag : int {
  kDeckPiece = 1,    // rank 0 to the others: what one read of the deck gave
  kAssign = 2,       // rank 0 to one: estimate this block of points
  kResult = 3,       // one to rank 0: a block's output
  kEnd = 4,          // rank 0 to the others: the job ends with this status
  kBye = 5,          // the others to rank 0: nothing more comes from me
  kGridFile = 6,     // rank 0 to the others: the GRID.OUT it created
  kPlace = 7,        // rank 0 to one: write a block's records here
  kWritten = 8,      // one to rank 0: how far they got
  kCloseGrid = 9,    // rank 0 to one: the run is complete, close GRID.OUT
  kGridClosed = 10,  // one to rank 0: whether that went well
};

inline constexpr int kAnySource = -1;
inline constexpr int kAnyTag = -1;

struct Message {
  int source = 0;
  int tag = 0;
  std::string bytes;
};

int world_rank();
int world_size();

// Returns once the bytes have gone (or are buffered).
void send(int dest, Tag tag, std::string_view bytes);

// A send left to go on while the sender works: it keeps its bytes until
// they have gone, which finish() (or the destructor) waits for.
class Outgoing {
 public:
  Outgoing(int dest, Tag tag, std::string bytes);
  Outgoing(const Outgoing&) = delete;
  Outgoing& operator=(const Outgoing&) = delete;
  ~Outgoing() { finish(); }
  void finish();
  // Its bytes back, once they have gone, for another message.
  std::string release();

 private:
  std::string bytes_;
  MPI_Request request_ = MPI_REQUEST_NULL;
};
// The next message from `source` with `tag` (kAnySource, kAnyTag: any);
// waits for it.
Message receive(int source, int tag);
// The same into `m`, whose buffer is reused.
void receive(int source, int tag, Message& m);
// Whether a message from `source` with `tag` is waiting.
bool waiting(int source, int tag);

// For a rank that polls: nothing after a few polls, then short sleeps.
void pause_after(int polls);

// A failure of MPI itself: the job cannot go on consistently.
[[noreturn]] void abort_job(const char* what);

}  // namespace dk::mpi
