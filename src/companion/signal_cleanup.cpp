#include "companion/signal_cleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace dk::tool {
namespace {

// A process-wide table is unavoidable here: a signal handler has no other
// way to reach the names. Slots hold fixed-size copies, so the handler only
// reads memory and calls unlink and rmdir, which are async-signal-safe.
constexpr int kSlots = 64;
struct Slot {
  std::atomic<bool> used{false};
  bool directory = false;
  char path[PATH_MAX];
};
std::array<Slot, kSlots> g_slots;
std::atomic<bool> g_handlers_installed{false};
std::mutex g_registering;

constexpr int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE,
                                SIGALRM, SIGXCPU, SIGXFSZ,   SIGVTALRM,
                                SIGPROF, SIGIO,   SIGUSR1,   SIGUSR2};

extern "C" void remove_registered_and_reraise(int sig) {
  // Files first, then the directories they were in.
  for (auto& s : g_slots)
    if (s.used.load() && !s.directory) ::unlink(s.path);
  for (auto& s : g_slots)
    if (s.used.load() && s.directory) ::rmdir(s.path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void install_handlers() {
  if (g_handlers_installed.exchange(true)) return;
  for (int sig : kTerminating) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_registered_and_reraise;
    sigemptyset(&sa.sa_mask);
    // Removing is the same work whichever signal comes: none interrupts it.
    for (int other : kTerminating) sigaddset(&sa.sa_mask, other);
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(const std::string& path, bool directory) {
  if (path.size() >= sizeof(g_slots[0].path)) return;
  install_handlers();
  // A slot is filled before it is marked used, so the handler never reads
  // half a name; the lock keeps two threads off one free slot.
  const std::lock_guard<std::mutex> lock(g_registering);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used.load()) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.directory = directory;
    s.used.store(true);
    slot_ = i;
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ >= 0) g_slots[slot_].used.store(false);
}

RemovedOnSignal& RemovedOnSignal::operator=(RemovedOnSignal&& other) noexcept {
  if (this != &other) {
    if (slot_ >= 0) g_slots[slot_].used.store(false);
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

}  // namespace dk::tool
