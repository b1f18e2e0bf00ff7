#include "mpi/end_notice.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "mpi/shared_grid_file.h"

namespace dk::mpi {
namespace {

std::atomic<int> grid_fd{-1};
std::atomic<std::uint64_t> grid_ordered{0};

// Written by the handler, so laid out before.
char notice[160];
int notice_length = 0;
// The thread that runs the rank: the others compute and never write.
std::atomic<long> main_thread{0};
static_assert(std::atomic<long>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free);

void on_termination(int sig) {
  // Taken on the thread that writes, between its writes: handed over there.
  if (const long main = main_thread.load(); main != 0 && syscall(SYS_gettid) != main) {
    syscall(SYS_tgkill, getpid(), main, sig);
    return;
  }
  cut_grid_now();
  if (notice_length > 0) (void)!write(2, notice, static_cast<std::size_t>(notice_length));
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void notice_termination(int rank) {
  notice_length = std::snprintf(notice, sizeof notice,
                                "driftkrig-mpi: rank %d: the job was ended before its run was "
                                "complete (a rank was lost, or the job was cancelled)\n",
                                rank);
  if (notice_length < 0 || notice_length >= static_cast<int>(sizeof notice)) notice_length = 0;
  main_thread = syscall(SYS_gettid);
  struct sigaction sa = {};
  sa.sa_handler = on_termination;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
}

void stop_noticing_termination() { signal(SIGTERM, SIG_DFL); }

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
