#include "base/signal_duty.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace dk {
namespace {

constexpr int kDuties = 8;      // a progress line, the companions' temporaries, MPI's notice, spare
constexpr int kSignalEnd = 64;  // signals 1 .. 63: one bit each

// What the handler reads: lock-free atomics only.
struct Duty {
  std::atomic<SignalDuty::Work> work{nullptr};
  std::atomic<std::uint64_t> signals{0};  // bit `sig` for each signal it covers
  std::atomic<int> stage{0};
};
static_assert(std::atomic<SignalDuty::Work>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<long>::is_always_lock_free);

// A signal handler can reach nothing but static storage, so the process's
// duties are one table. The handler reads `duties` and `thread`; the rest
// is touched only with `attaching` held, never in the handler.
struct SignalTable {
  Duty duties[kDuties];
  std::atomic<long> thread{0};  // where the work runs (0: where the signal came)
  std::mutex attaching;
  bool in_use[kDuties] = {};
  int count[kSignalEnd] = {};                // duties attached to each signal
  struct sigaction before[kSignalEnd] = {};  // its action before ours, while count > 0
};
SignalTable g_table;

constexpr SignalStage kStages[] = {SignalStage::Screen, SignalStage::Files, SignalStage::Messages};

// Async-signal-safe: it reads lock-free atomics (and `kStages`, a constant),
// calls work that is async-signal-safe itself, and otherwise only syscall
// (gettid, tgkill), sigemptyset, sigaction and raise. The signal that came
// is blocked while it runs, and so are the other terminating signals: no
// signal's work interrupts another's.
extern "C" void run_work_and_end(int sig) {
  const int saved_errno = errno;
#if defined(__linux__)
  // Taken on the thread that writes, between its writes: handed over there.
  if (const long t = g_table.thread.load(); t != 0 && syscall(SYS_gettid) != t) {
    syscall(SYS_tgkill, getpid(), t, sig);
    errno = saved_errno;
    return;
  }
#endif
  const std::uint64_t bit = std::uint64_t{1} << sig;
  for (const SignalStage stage : kStages)
    for (Duty& d : g_table.duties)
      if (d.stage.load() == static_cast<int>(stage) && (d.signals.load() & bit) != 0)
        if (const SignalDuty::Work work = d.work.load()) work(sig);
  // The default action again; the signal raised here stays blocked until
  // the handler returns, then ends the process as it would have without us.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = saved_errno;
}

bool is_ours(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == run_work_and_end;
}

bool allows(SignalTakeover takeover, const struct sigaction& a) {
  const bool plain = (a.sa_flags & SA_SIGINFO) == 0;
  switch (takeover) {
    case SignalTakeover::FromDefault: return plain && a.sa_handler == SIG_DFL;
    case SignalTakeover::UnlessIgnored: return !(plain && a.sa_handler == SIG_IGN);
    case SignalTakeover::Always: return true;
  }
  return false;
}

}  // namespace

SignalDuty::SignalDuty(std::span<const int> signals, SignalTakeover takeover, SignalStage stage,
                       Work work) {
  if (work == nullptr) return;
  const std::lock_guard<std::mutex> lock(g_table.attaching);
  int slot = 0;
  while (slot < kDuties && g_table.in_use[slot]) ++slot;
  if (slot == kDuties) return;
  Duty& d = g_table.duties[slot];
  // The work is in place before the handler is, so that the handler finds
  // it from the first signal on.
  d.stage.store(static_cast<int>(stage));
  d.work.store(work);
  struct sigaction ours {};
  ours.sa_handler = run_work_and_end;
  sigemptyset(&ours.sa_mask);
  for (const int other : kTerminatingSignals) sigaddset(&ours.sa_mask, other);
  for (const int sig : signals) {
    if (sig <= 0 || sig >= kSignalEnd) continue;
    const std::uint64_t bit = std::uint64_t{1} << sig;
    struct sigaction now {};
    if ((d.signals.load() & bit) != 0 || ::sigaction(sig, nullptr, &now) != 0) continue;
    if (!is_ours(now) && !allows(takeover, now)) continue;
    d.signals.fetch_or(bit);
    if (!is_ours(now)) {
      if (::sigaction(sig, &ours, nullptr) != 0) {
        d.signals.fetch_and(~bit);
        continue;
      }
      // Handlers someone installed over ours since are not kept: the action
      // restored is the one before the first work.
      if (g_table.count[sig] == 0) g_table.before[sig] = now;
    }
    ++g_table.count[sig];
  }
  if (d.signals.load() == 0) {
    d.work.store(nullptr);
    return;
  }
  g_table.in_use[slot] = true;
  slot_ = slot;
}

SignalDuty::~SignalDuty() { detach(); }

SignalDuty& SignalDuty::operator=(SignalDuty&& other) noexcept {
  if (this != &other) {
    detach();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

bool SignalDuty::covers(int sig) const {
  return slot_ >= 0 && sig > 0 && sig < kSignalEnd &&
         (g_table.duties[slot_].signals.load() & (std::uint64_t{1} << sig)) != 0;
}

void SignalDuty::detach() {
  if (slot_ < 0) return;
  const std::lock_guard<std::mutex> lock(g_table.attaching);
  Duty& d = g_table.duties[slot_];
  d.work.store(nullptr);  // a signal from now on runs the others' work only
  const std::uint64_t mask = d.signals.load();
  for (int sig = 1; sig < kSignalEnd; ++sig) {
    if ((mask & (std::uint64_t{1} << sig)) == 0 || --g_table.count[sig] > 0) continue;
    // The last work gone: the action from before, unless someone has put
    // another in place of ours since.
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && is_ours(now))
      ::sigaction(sig, &g_table.before[sig], nullptr);
  }
  d.signals.store(0);
  g_table.in_use[slot_] = false;
  slot_ = -1;
}

void run_signal_work_on_this_thread() {
#if defined(__linux__)
  g_table.thread.store(syscall(SYS_gettid));
#endif
}

}  // namespace dk
