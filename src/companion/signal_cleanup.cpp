#include "companion/signal_cleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "base/signal_duty.h"

namespace dk::companion {
namespace {

// A process-wide table is unavoidable here: a signal handler has no other
// way to reach the names. Slots hold fixed-size copies, so the removal only
// reads memory and calls unlink and rmdir, which are async-signal-safe.
constexpr int kSlots = 64;
struct Slot {
  std::atomic<bool> used{false};
  bool directory = false;
  char path[PATH_MAX];
};
std::array<Slot, kSlots> g_slots;
std::mutex g_registering;
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: `used` is a lock-free atomic, and a slot's name and
// kind are written before it is marked used, not again until it is
// released; unlink and rmdir are the only calls.
void remove_registered(int) {
  // Files first, then the directories they were in.
  for (auto& s : g_slots)
    if (s.used.load() && !s.directory) ::unlink(s.path);
  for (auto& s : g_slots)
    if (s.used.load() && s.directory) ::rmdir(s.path);
}

void install_handlers() {
  // Once, for the life of the process: names come and go, the work stays.
  static const SignalDuty removal(kTerminatingSignals, SignalTakeover::UnlessIgnored,
                                  SignalStage::Files, remove_registered);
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

}  // namespace dk::companion
