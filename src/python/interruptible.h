// A run with the interpreter free: the points are estimated on a thread of
// their own while the calling thread, holding the GIL only for a moment
// every 50 ms, lets Python's signal handlers run. A handler that raises
// (Ctrl-C: KeyboardInterrupt) stops the run at its next chunk; the
// exception goes on once every thread of the run has ended.
#pragma once

#include <functional>

#include "binding/array_runs.h"

namespace dk::python {

// Called with the GIL held; `run` is called without it, with the poll to
// hand to the binding's run. Returns what `run` returns; a raising signal
// handler raises py::error_already_set instead.
binding::ArrayRun run_interruptibly(
    const std::function<binding::ArrayRun(const std::function<bool()>&)>& run);

}  // namespace dk::python
