/*
 * Hands chunk numbers to workers in order and holds them back while the window or their own slots
 * are full. The header's computed() frees both as it writes. Waits also end when the run is over,
 * so a return from one does not prove its condition.
 */
#include "runs/chunk_ring.h"

#include <algorithm>

namespace dk {

ChunkRing::ChunkRing(std::int64_t chunks, int workers, const std::atomic<bool>* stop)
    : chunks_(chunks),
      window_(static_cast<std::int64_t>(kSlotsPerWorker) * std::max(workers, 1)),
      stop_(stop),
      busy_(static_cast<std::size_t>(window_), 0),
      ready_(static_cast<std::size_t>(window_), 0),
      slot_of_(static_cast<std::size_t>(window_), 0) {}

std::optional<ChunkRing::Claim> ChunkRing::claim(int id) {
  const std::size_t mine = kSlotsPerWorker * static_cast<std::size_t>(id);
  std::size_t slot = mine;
  // Leaves `slot` at the free one it found, which claim() takes after the wait.
  auto free_slot = [&] {
    for (slot = mine; slot < mine + kSlotsPerWorker; ++slot)
      if (!busy_[slot]) return true;
    return false;
  };
  std::unique_lock lock(m_);
  ++claim_waiters_;
  wait_until(slot_freed_, lock,
             [&] { return next_ >= chunks_ || (next_ < written_ + window_ && free_slot()); });
  --claim_waiters_;
  // Comes before any use of `slot`, since either of these ends the wait without a free one.
  if (over_ || next_ >= chunks_) return std::nullopt;
  busy_[slot] = 1;
  const std::int64_t c = next_++;
  slot_of_[static_cast<std::size_t>(c % window_)] = slot;
  return Claim{c, slot};
}

void ChunkRing::worker_failed(std::exception_ptr e) {
  {
    std::lock_guard lock(m_);
    if (!worker_fault) worker_fault = e;
    over_ = true;
  }
  wake({true, true});
}

void ChunkRing::wait() {
  std::unique_lock lock(m_);
  wait_until(finished_, lock, [&] { return written_ == chunks_; });
}

void ChunkRing::end() {
  {
    std::lock_guard lock(m_);
    over_ = true;
  }
  wake({true, true});
}

}  // namespace dk
