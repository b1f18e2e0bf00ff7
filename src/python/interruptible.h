// A run with the interpreter free: the points are estimated on a thread of
// their own while the calling thread, holding the GIL only for a moment
// every 50 ms, lets Python's signal handlers run and calls `tick` (a
// progress report). A handler or a tick that raises (Ctrl-C:
// KeyboardInterrupt; a cancelled task) stops the run at its next chunk; the
// exception goes on once every thread of the run has ended.
#pragma once

#include <atomic>
#include <functional>

#include "runs/point_loop.h"

namespace dk::python {

// Called with the GIL held; `run` is called without it, on another thread,
// with the stop flag to pass to the point loop; `tick` (if any) with the GIL
// held, on the calling thread. Returns what `run` returns or raises what it
// raises; a raising signal handler or tick raises py::error_already_set
// instead.
RunEnd run_interruptibly(const std::function<RunEnd(const std::atomic<bool>*)>& run,
                         const std::function<void()>& tick = {});

}  // namespace dk::python
