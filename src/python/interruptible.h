// A run with the interpreter free: the points are estimated on a thread of
// their own while the calling thread, holding the GIL only for a moment
// every 50 ms, lets Python's signal handlers run and tells the caller's
// progress callable how far the run is. A handler or a progress callable
// that raises (Ctrl-C: KeyboardInterrupt) stops the run at its next chunk;
// the exception goes on once every thread of the run has ended.
#pragma once

#include <cstdint>
#include <functional>

#include "binding/array_runs.h"

namespace dk::python {

// Called with the GIL held; `run` is called without it, with the poll to
// hand to the binding's run; `progress` (if any) with the GIL held, on the
// calling thread, with the points done and of all. Returns what `run`
// returns; a raising signal handler or progress raises
// py::error_already_set instead.
binding::ArrayRun run_interruptibly(
    const std::function<binding::ArrayRun(const binding::Poll&)>& run,
    const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// Called with the GIL held; `work` (which touches no Python object) runs
// without it on a thread of its own. A raising signal handler raises
// py::error_already_set at once, and `work`, which cannot be stopped (a
// read blocked on a FIFO until its writer comes), is left to end by itself
// and its outcome dropped. Otherwise rethrows what `work` threw.
void wait_interruptibly(std::function<void()> work);

}  // namespace dk::python
