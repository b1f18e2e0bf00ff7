#include "runs/point_loop.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "model/data_index.h"
#include "runs/chunk_ring.h"
#include "runs/work_share.h"

namespace dk {
namespace {

// Points per chunk of a worker thread's.
std::int64_t chunk_size(std::int64_t points, int workers) {
  return share_size(points, workers, 256);
}

// How a chunk ended: at its end, or at the point that failed.
struct ChunkEnd {
  std::int64_t end = 0;
  std::exception_ptr failure;
};

}  // namespace

// What stays from run to run.
struct PointEngine::Setup {
  KrigingInputs in;
  bool plain;
  int wanted;                        // workers wanted: 0 for the plain engine
  std::optional<DataIndex> index;    // none: the full scan
  std::vector<WorkerStorage> works;  // one per worker, or the calling thread's

  Setup(const KrigingInputs& inputs, const EngineSettings& engine)
      : in(inputs), plain(engine.plain), wanted(engine.plain ? 0 : engine.thread_count()) {
    if (!plain) index.emplace(in.data, in.vg, in.sp.RADIUS);
    works.resize(static_cast<std::size_t>(std::max(wanted, 1)));
    if (plain) works[0].use_reference_kernels();
  }
};
using PointEngineSetup = PointEngine::Setup;

namespace {

// One run's chunks over an engine's set-up.
class Loop {
 public:
  Loop(const PointEngineSetup& setup, const Targets& targets, PointConsumer& consumer,
       std::int64_t first, std::int64_t end)
      : setup_(setup), targets_(targets), consumer_(consumer), first_(first), end_(end) {
    const int wanted = setup.wanted;
    chunk_ = chunk_size(end - first, wanted);
    chunks_ = (end - first + chunk_ - 1) / chunk_;
    workers_ = static_cast<int>(std::min<std::int64_t>(wanted, chunks_));
  }

  int workers() const { return workers_; }
  std::int64_t chunks() const { return chunks_; }

  // Chunk c in `slot`, stopping at the first failure; never throws.
  void compute(std::int64_t c, std::size_t slot, WorkerStorage& work) {
    ChunkEnd& done = ends_[slot];
    const std::int64_t first = first_ + c * chunk_;
    const std::int64_t end = std::min(end_, first + chunk_);
    const DataIndex* index = setup_.index ? &*setup_.index : nullptr;
    std::int64_t k = first;
    try {
      consumer_.begin_chunk(slot, first);
      for (; k < end; ++k) {
        PointResult r{k, {}, PointOutcome::TooFewNeighbours, {}};
        std::int32_t excluded;
        r.target = targets_.point(k, excluded);
        r.outcome = estimate_point(setup_.in, index, r.target, excluded, work, r.estimate);
        consumer_.point(slot, r);
      }
      done = ChunkEnd{end, nullptr};
    } catch (RunFailure& f) {
      f.point = k;
      done = ChunkEnd{k, std::current_exception()};
    } catch (...) {
      done = ChunkEnd{k, std::current_exception()};
    }
  }

  // Chunk c, computed into `slot`, to the consumer; then its failure.
  void write(std::int64_t c, std::size_t slot) {
    const ChunkEnd& done = ends_[slot];
    consumer_.write_chunk(slot, ChunkSpan{first_ + c * chunk_, done.end, !done.failure});
    if (done.failure) std::rethrow_exception(done.failure);
  }

  void slots(std::size_t count) {
    ends_.resize(count);
    consumer_.slots(count);
  }

 private:
  const PointEngineSetup& setup_;
  const Targets& targets_;
  PointConsumer& consumer_;
  const std::int64_t first_, end_;
  std::int64_t chunk_ = 0, chunks_ = 0;
  int workers_ = 0;
  std::vector<ChunkEnd> ends_;  // per slot
};

}  // namespace

PointEngine::PointEngine(const KrigingInputs& in, const EngineSettings& engine)
    : setup_(std::make_unique<Setup>(in, engine)) {}

PointEngine::~PointEngine() = default;

RunEnd run_points(const KrigingInputs& in, const EngineSettings& engine, const Targets& targets,
                  PointConsumer& consumer, const std::atomic<bool>* stop, std::int64_t first,
                  std::int64_t end) {
  if (end < 0 || end > targets.count()) end = targets.count();
  if (std::max<std::int64_t>(first, 0) >= end) return RunEnd::Finished;
  return PointEngine(in, engine).run(targets, consumer, stop, first, end);
}

RunEnd PointEngine::run(const Targets& targets, PointConsumer& consumer,
                        const std::atomic<bool>* stop, std::int64_t first, std::int64_t end) {
  if (end < 0 || end > targets.count()) end = targets.count();
  if (first < 0) first = 0;
  if (first >= end) return RunEnd::Finished;
  Loop loop(*setup_, targets, consumer, first, end);
  auto work = [&](int id) -> WorkerStorage& { return setup_->works[static_cast<std::size_t>(id)]; };
  ChunkRing ring(loop.chunks(), loop.workers(), stop);
  loop.slots(ring.slot_count());
  auto write = [&](std::int64_t c, std::size_t slot) { loop.write(c, slot); };

  auto worker = [&](int id) {
    try {
      while (const std::optional<ChunkRing::Claim> claim = ring.claim(id)) {
        loop.compute(claim->chunk, claim->slot, work(id));
        ring.computed(*claim, write);
      }
    } catch (...) {
      ring.worker_failed(std::current_exception());
    }
  };

  // As many workers as the system grants; a refused thread is no failure.
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(loop.workers()));
  for (int id = 0; id < loop.workers(); ++id) {
    try {
      pool.emplace_back(worker, id);
    } catch (const std::system_error&) {
      break;
    }
  }

  if (pool.empty()) {  // the calling thread does the work itself, in slot 0
    for (std::int64_t c = 0; c < loop.chunks(); ++c) {
      if (ring.stop_requested()) return RunEnd::Stopped;
      loop.compute(c, 0, work(0));
      loop.write(c, 0);
    }
    return RunEnd::Finished;
  }

  auto finish = [&] {
    ring.end();
    for (std::thread& t : pool) t.join();
  };
  try {
    ring.wait();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (ring.write_fault) std::rethrow_exception(ring.write_fault);
  if (ring.written() == loop.chunks()) return RunEnd::Finished;
  if (!ring.worker_fault) return RunEnd::Stopped;
  // A worker failed outside its chunks: the chunks ready before the first
  // one missing still go out, in order, then that failure.
  for (std::int64_t c = ring.written(); c < loop.chunks(); ring.mark_written(c++)) {
    if (!ring.ready(c)) std::rethrow_exception(ring.worker_fault);
    loop.write(c, ring.slot_of(c));
  }
  return RunEnd::Finished;
}

}  // namespace dk
