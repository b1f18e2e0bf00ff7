// Chunks of independent work computed on several threads and consumed in
// order on the calling thread, with a bounded number in flight.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace dk {

// produce(chunk, slot, worker) fills `slot` for chunk number `chunk` on a
// worker thread (worker in 0..threads-1, for per-thread storage); it must not
// throw. consume(slot) runs on the calling thread for chunks 0, 1, 2, ... in
// turn and returns false to stop: no chunk after it is consumed and workers
// stop taking new ones. An exception from consume stops the same way and is
// passed on.
template <class Slot, class Produce, class Consume>
void run_ordered(std::int64_t nchunks, int threads, Produce produce, Consume consume) {
  if (nchunks <= 0) return;
  threads = static_cast<int>(std::clamp<std::int64_t>(threads, 1, nchunks));
  const std::int64_t ring = 2 * static_cast<std::int64_t>(threads);
  std::vector<Slot> slots(static_cast<std::size_t>(ring));
  std::vector<char> ready(static_cast<std::size_t>(ring), 0);

  std::mutex m;
  std::condition_variable changed;
  std::int64_t next = 0;      // next chunk to hand out
  std::int64_t consumed = 0;  // chunks consumed so far
  bool stop = false;

  auto worker = [&](int id) {
    for (;;) {
      std::int64_t chunk;
      {
        std::unique_lock lock(m);
        // A chunk may start once its slot is free: at most `ring` in flight.
        changed.wait(lock, [&] { return stop || next >= nchunks || next < consumed + ring; });
        if (stop || next >= nchunks) return;
        chunk = next++;
      }
      Slot& slot = slots[static_cast<std::size_t>(chunk % ring)];
      produce(chunk, slot, id);
      {
        std::lock_guard lock(m);
        ready[static_cast<std::size_t>(chunk % ring)] = 1;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int id = 0; id < threads; ++id) pool.emplace_back(worker, id);

  auto finish = [&] {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    changed.notify_all();
    for (auto& t : pool) t.join();
  };

  try {
    for (std::int64_t chunk = 0; chunk < nchunks; ++chunk) {
      const auto s = static_cast<std::size_t>(chunk % ring);
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return ready[s] != 0; });
      }
      const bool go_on = consume(slots[s]);
      {
        std::lock_guard lock(m);
        ready[s] = 0;
        consumed = chunk + 1;
      }
      changed.notify_all();
      if (!go_on) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace dk
