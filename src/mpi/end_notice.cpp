/*
 * Prepares a message for this rank and installs a SIGTERM handler that writes it to standard
 * error, then lets the signal end the process as it normally would.
 */
#include "mpi/end_notice.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace dk::mpi {
namespace {

// Written by the handler, so laid out before.
char notice[160];
int notice_length = 0;

void on_termination(int sig) {
  if (notice_length > 0) (void)!write(2, notice, static_cast<std::size_t>(notice_length));
  // SIGTERM is blocked while its handler runs, so the raised signal takes its default action once
  // the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void notice_termination(int rank) {
  notice_length = std::snprintf(notice, sizeof notice,
                                "driftkrig-mpi: rank %d: the job was ended before its run was "
                                "complete (a rank was lost, or the job was cancelled)\n",
                                rank);
  // A text that failed or did not fit is dropped: length 0 keeps the handler silent.
  if (notice_length < 0 || notice_length >= static_cast<int>(sizeof notice)) notice_length = 0;
  struct sigaction sa = {};
  sa.sa_handler = on_termination;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
}

void stop_noticing_termination() { signal(SIGTERM, SIG_DFL); }

}  // namespace dk::mpi
