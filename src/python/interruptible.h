// A run with the interpreter free: the points are estimated on a thread of
// their own while the calling thread, holding the GIL only for a moment
// every 50 ms, lets Python's signal handlers run. A handler that raises
// (Ctrl-C: KeyboardInterrupt) stops the run at its next chunk; the
// exception goes on once every thread of the run has ended.
#pragma once

#include <atomic>
#include <functional>

#include "runs/point_loop.h"

namespace dk::python {

// Called with the GIL held; `run` is called without it, on another thread,
// with the stop flag to pass to the point loop. Returns what `run` returns
// or raises what it raises; a raising signal handler raises
// py::error_already_set instead.
RunEnd run_interruptibly(const std::function<RunEnd(const std::atomic<bool>*)>& run);

// Called with the GIL held; `work` (which touches no Python object) runs
// without it on a thread of its own. A raising signal handler raises
// py::error_already_set at once, and `work`, which cannot be stopped (a
// read blocked on a FIFO until its writer comes), is left to end by itself
// and its outcome dropped. Otherwise rethrows what `work` threw.
void wait_interruptibly(std::function<void()> work);

}  // namespace dk::python
