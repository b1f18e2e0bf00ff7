// A run on a thread of its own while the calling thread stays with the
// host language: every 50 ms the caller's `poll` runs on the calling thread
// (where the host's interrupt check may run), and when it says to stop the
// run stops at its next chunk. Returns once every thread of the run has
// ended, with what `run` returned or rethrowing what it threw.
#pragma once

#include <atomic>
#include <functional>

#include "runs/point_loop.h"

namespace dk::binding {

struct PolledEnd {
  RunEnd end = RunEnd::Finished;
  bool interrupted = false;  // `poll` asked for the stop (then end is Stopped or Finished)
};

// `run` is called on another thread with the stop flag to hand to the point
// loop (on the calling thread when no thread can be had: then `poll` is
// never called). `poll` is not called again once it has returned true.
PolledEnd run_polled(const std::function<RunEnd(const std::atomic<bool>*)>& run,
                     const std::function<bool()>& poll);

}  // namespace dk::binding
