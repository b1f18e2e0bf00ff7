#include "mpi/comm.h"

#include <mpi.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "mpi/end_notice.h"

namespace dk::mpi {
namespace {

int source_of(int source) { return source == kAnySource ? MPI_ANY_SOURCE : source; }
int tag_of(int tag) { return tag == kAnyTag ? MPI_ANY_TAG : tag; }

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) abort_job(what);
}

MPI_Request start_send(int dest, Tag tag, std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) abort_job("message over 2 GB");
  MPI_Request request;
  check(MPI_Isend(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, dest, tag, MPI_COMM_WORLD,
                  &request),
        "MPI_Isend");
  return request;
}

void wait_for(MPI_Request& request) {
  for (int polls = 0; request != MPI_REQUEST_NULL; ++polls) {
    int done = 0;
    check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), "MPI_Test");
    if (done) return;
    pause_after(polls);
  }
}

}  // namespace

int world_rank() {
  int rank = 0;
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank");
  return rank;
}

int world_size() {
  int size = 1;
  check(MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size");
  return size;
}

void send(int dest, Tag tag, std::string_view bytes) {
  MPI_Request request = start_send(dest, tag, bytes);
  wait_for(request);
}

Outgoing::Outgoing(int dest, Tag tag, std::string bytes) : bytes_(std::move(bytes)) {
  request_ = start_send(dest, tag, bytes_);
}

void Outgoing::finish() { wait_for(request_); }

std::string Outgoing::release() {
  finish();
  return std::move(bytes_);
}

Message receive(int source, int tag) {
  Message m;
  receive(source, tag, m);
  return m;
}

void receive(int source, int tag, Message& m) {
  MPI_Status status;
  for (int polls = 0;; ++polls) {
    int flag = 0;
    check(MPI_Iprobe(source_of(source), tag_of(tag), MPI_COMM_WORLD, &flag, &status), "MPI_Iprobe");
    if (flag) break;
    pause_after(polls);
  }
  int count = 0;
  check(MPI_Get_count(&status, MPI_BYTE, &count), "MPI_Get_count");
  m.source = status.MPI_SOURCE;
  m.tag = status.MPI_TAG;
  m.bytes.resize(static_cast<std::size_t>(count));
  check(
      MPI_Recv(m.bytes.data(), count, MPI_BYTE, m.source, m.tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
      "MPI_Recv");
}

bool waiting(int source, int tag) {
  int flag = 0;
  check(MPI_Iprobe(source_of(source), tag_of(tag), MPI_COMM_WORLD, &flag, MPI_STATUS_IGNORE),
        "MPI_Iprobe");
  return flag != 0;
}

// Waits are polled, with short sleeps once the other side is slow, rather
// than left to MPI's blocking calls, which spin: a rank that waits (rank 0
// most of the time, a rank whose output waits for rank 0) leaves its core
// to the ranks and threads that compute.
void pause_after(int polls) {
  // A block's output is usually there within a few milliseconds, and a
  // late answer idles a whole rank: spin that long, then sleep a little.
  if (polls > 20000)
    std::this_thread::sleep_for(std::chrono::microseconds(polls > 25000 ? 200 : 20));
}

void abort_job(const char* what) {
  // Where rank 0 shares GRID.OUT out, the file is first cut back to its
  // records in order, as an end from outside leaves it.
  cut_grid_now();
  std::fprintf(stderr, "driftkrig-mpi: %s failed; the job is aborted\n", what);
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::_Exit(1);
}

}  // namespace dk::mpi
