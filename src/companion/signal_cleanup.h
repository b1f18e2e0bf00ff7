// Names removed should a terminating signal end the process while they are
// registered: temporaries that must not outlive the command.
#pragma once

#include <string>

namespace dk::companion {

// Registers `path` (a file, or an empty directory once its files are gone)
// while alive. A signal that ends the process (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
// SIGUSR1, SIGUSR2: base's kTerminatingSignals, every terminating one a
// process can catch) removes the registered names, along with any other
// work for the signal (a progress line's erasure), then takes its default
// action; one the process was started ignoring stays ignored. SIGKILL
// cannot be caught. The signals of a fault (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) keep their default action: the process's memory is then
// not to be trusted, and the core shows the fault.
class RemovedOnSignal {
 public:
  RemovedOnSignal() = default;
  explicit RemovedOnSignal(const std::string& path, bool directory = false);
  ~RemovedOnSignal();
  RemovedOnSignal(RemovedOnSignal&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  RemovedOnSignal& operator=(RemovedOnSignal&& other) noexcept;
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace dk::companion
