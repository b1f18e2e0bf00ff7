#include "mpi/end_notice.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "base/signal_duty.h"
#include "mpi/shared_grid_file.h"

namespace dk::mpi {
namespace {

std::atomic<int> grid_fd{-1};
std::atomic<std::uint64_t> grid_ordered{0};

// Written before its length is set, and not again while it is.
char notice[160];
std::atomic<int> notice_length{0};
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free);

// Async-signal-safe: it reads lock-free atomics, and the notice after its
// length; cut_for_good calls only fcntl, nanosleep, fstat and ftruncate,
// and write is the one call here. It runs on the thread that writes
// (run_signal_work_on_this_thread): the cut falls between its writes.
void say_ended(int) {
  cut_grid_now();
  if (const int n = notice_length.load(); n > 0)
    (void)!write(2, notice, static_cast<std::size_t>(n));
}

// From notice_termination to stop_noticing_termination.
constexpr int kNoticed[] = {SIGTERM};
SignalDuty noticing;

}  // namespace

void notice_termination(int rank) {
  notice_length = 0;
  const int n = std::snprintf(notice, sizeof notice,
                              "driftkrig-mpi: rank %d: the job was ended before its run was "
                              "complete (a rank was lost, or the job was cancelled)\n",
                              rank);
  notice_length = n < 0 || n >= static_cast<int>(sizeof notice) ? 0 : n;
  // The thread that runs the rank: the others compute and never write.
  run_signal_work_on_this_thread();
  noticing = SignalDuty(kNoticed, SignalTakeover::Always, SignalStage::Messages, say_ended);
}

void stop_noticing_termination() { noticing = SignalDuty(); }

void cut_grid_when_ended(int fd) {
  grid_ordered = 0;
  grid_fd = fd;
}

void note_ordered_prefix(std::uint64_t bytes) { grid_ordered = bytes; }

void stop_cutting_grid() { grid_fd = -1; }

void cut_grid_now() {
  if (const int fd = grid_fd.load(); fd >= 0) cut_for_good(fd, grid_ordered.load());
}

}  // namespace dk::mpi
