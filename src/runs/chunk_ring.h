// The chunks in flight between the workers that compute them and the
// writing of their output in chunk order.
//
// Invariants, all under the one mutex:
//   - Chunks are handed out in order: next_ is the next one, and
//     written_ <= next_ <= chunks_.
//   - At most window_ chunks are in flight (handed out, not yet written):
//     next_ - written_ <= window_, so chunk c's entry is ready_[c % window_]
//     and no two chunks in flight share one. Memory stays bounded on any
//     grid.
//   - Slots kSlotsPerWorker * id .. + kSlotsPerWorker - 1 belong to worker
//     id; a slot holds at most one chunk in flight (busy_), and is free
//     again once that chunk is written.
//   - Only chunk written_ is written next, only once it is ready, and by one
//     thread at a time (writing_); the writing itself runs unlocked.
//   - Once over_ is set nothing more is handed out or written.
//   - Workers waiting for a chunk or a slot are counted (claim_waiters_):
//     a written chunk wakes them only when there are any, and the calling
//     thread only once the run is over or every chunk is written, so that a
//     lone worker hands nothing over to another thread while it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace dk {

class ChunkRing {
 public:
  // A few slots per worker, which it fills in turn: a worker whose chunk is
  // slow to come holds the others up only once theirs are all full.
  static constexpr std::size_t kSlotsPerWorker = 4;

  // `stop`, optional, is a request to end early, polled while waiting.
  ChunkRing(std::int64_t chunks, int workers, const std::atomic<bool>* stop);

  std::size_t slot_count() const { return busy_.size(); }

  struct Claim {
    std::int64_t chunk;
    std::size_t slot;
  };
  // For worker `id`: the next chunk and a free slot of its own, waiting
  // until both are there; nullopt once every chunk is handed out or the run
  // is over.
  std::optional<Claim> claim(int id);

  // `done` is computed. Then, unless another thread is writing, writes
  // every chunk that is due and ready through write(chunk, slot). A throw
  // from write ends the run and is kept in write_fault.
  template <class Write>
  void computed(const Claim& done, Write&& write);

  // A worker's own failure outside any chunk: kept (the first), run over.
  void worker_failed(std::exception_ptr e);

  // The calling thread: until every chunk is written or the run is over.
  void wait();
  // Ends the run and wakes every waiting thread.
  void end();

  // Read only after the workers are joined.
  std::int64_t written() const { return written_; }
  // Chunks beyond the last handed out share entries with those in flight.
  bool ready(std::int64_t c) const {
    return c < next_ && ready_[static_cast<std::size_t>(c % window_)] != 0;
  }
  std::size_t slot_of(std::int64_t c) const {
    return slot_of_[static_cast<std::size_t>(c % window_)];
  }
  void mark_written(std::int64_t c) { written_ = c + 1; }
  bool stop_requested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
  std::exception_ptr write_fault;   // a chunk's failure, or one in writing it
  std::exception_ptr worker_fault;  // a worker's own, outside any chunk

 private:
  // Polls the stop request while waiting; true once the run is over.
  bool check_over() {
    if (stop_requested()) over_ = true;
    return over_;
  }
  template <class Pred>
  void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Pred pred) {
    while (!check_over() && !pred()) {
      if (stop_) cv.wait_for(lock, std::chrono::milliseconds(100));
      else cv.wait(lock);
    }
  }
  // Under the lock, after written_ or over_ changed: who has to wake.
  struct Wake {
    bool workers, caller;
  };
  Wake to_wake() const { return {claim_waiters_ > 0, over_ || written_ == chunks_}; }
  void wake(Wake w) {
    if (w.workers) slot_freed_.notify_all();
    if (w.caller) finished_.notify_all();
  }

  const std::int64_t chunks_;
  const std::int64_t window_;
  const std::atomic<bool>* const stop_;
  std::mutex m_;
  std::condition_variable slot_freed_;  // workers in claim()
  std::condition_variable finished_;    // the calling thread in wait()
  int claim_waiters_ = 0;
  std::vector<char> busy_;            // per slot
  std::vector<char> ready_;           // chunk c at c % window_
  std::vector<std::size_t> slot_of_;  // chunk c at c % window_
  std::int64_t next_ = 0;
  std::int64_t written_ = 0;
  bool writing_ = false;
  bool over_ = false;
};

template <class Write>
void ChunkRing::computed(const Claim& done, Write&& write) {
  Wake wakes{};
  {
    std::unique_lock lock(m_);
    ready_[static_cast<std::size_t>(done.chunk % window_)] = 1;
    // Whoever finishes the chunk due next writes it, from its own cache,
    // and every one after it that is ready, while the others go on.
    while (!writing_ && !check_over() && written_ < chunks_ &&
           ready_[static_cast<std::size_t>(written_ % window_)]) {
      writing_ = true;
      const std::int64_t w = written_;
      const auto e = static_cast<std::size_t>(w % window_);
      const std::size_t slot = slot_of_[e];
      lock.unlock();
      try {
        write(w, slot);
      } catch (...) {
        lock.lock();
        write_fault = std::current_exception();
        over_ = true;
        writing_ = false;
        break;
      }
      lock.lock();
      ready_[e] = 0;
      busy_[slot] = 0;
      written_ = w + 1;
      writing_ = false;
    }
    wakes = to_wake();
  }
  wake(wakes);
}

}  // namespace dk
