// Work a terminating signal does before it ends the process: a line taken
// off the terminal, temporaries removed, a file cut back, a last message.
// The process has one handler for every signal that has such work, whoever
// attached it; it runs the work attached for the signal, then the signal
// takes its default action (the process ends with the signal's status).
// One piece of work attached after another on the same signal joins it
// rather than replacing it, and detaching one leaves the others in place:
// the previous action comes back only when a signal has no work left.
#pragma once

#include <csignal>
#include <span>

namespace dk {

// The signals that end a process by default and that it can catch. The
// signals of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are not
// among them: the process's memory is then not to be trusted.
inline constexpr int kTerminatingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE,
                                              SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                              SIGIO,   SIGUSR1, SIGUSR2};

// The action a signal must have for work to be attached to it, when it has
// none attached yet (a signal that already has work always takes more).
enum class SignalTakeover {
  FromDefault,  // the default action only: an ignored signal, or one someone else handles, stays so
  UnlessIgnored,  // any action but an ignored signal's
  Always,
};

// The order in which a signal's work runs: what is on the terminal goes
// first, so that a message written after starts on a clean line.
enum class SignalStage { Screen, Files, Messages };

// Work attached to some signals while alive.
class SignalDuty {
 public:
  // Called in the signal handler with the signal's number. It must be
  // async-signal-safe: it may read and write only lock-free std::atomic or
  // volatile std::sig_atomic_t objects (and plain ones that an atomic
  // published before it could run, and that nothing writes while it may),
  // and call only async-signal-safe functions (write, unlink, rmdir,
  // ftruncate, ...). It must not end the process: the handler does.
  using Work = void (*)(int sig);

  constexpr SignalDuty() = default;  // no work
  // `work` for those of `signals` whose action `takeover` allows (each one
  // 1 to 63). Nothing is attached when the process has too many duties.
  SignalDuty(std::span<const int> signals, SignalTakeover takeover, SignalStage stage, Work work);
  ~SignalDuty();
  SignalDuty(SignalDuty&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  SignalDuty& operator=(SignalDuty&& other) noexcept;
  SignalDuty(const SignalDuty&) = delete;
  SignalDuty& operator=(const SignalDuty&) = delete;

  // Whether the work runs on `sig`.
  bool covers(int sig) const;

 private:
  void detach();
  int slot_ = -1;
};

// From now on, a signal with work that the system delivers to another
// thread is handed to the calling thread, and the work runs there: the
// thread that writes the files and the terminal does its last writes
// between its own. Where threads cannot be told apart in a handler (other
// than on Linux), the work runs where the signal came.
void run_signal_work_on_this_thread();

}  // namespace dk
