// The engine's entry: the loop over a run's target points, the one loop that
// both runs and every other user of the engine go through. It owns how the
// points are estimated, the workers that estimate them and the capture of a
// failure together with the point that raised it; it hands every point's
// outcome to a PointConsumer, which turns it into whatever it wants (the
// report and GRID.OUT, arrays, messages to another process).
//
// Inputs are plain values, no deck: the data, the variogram after
// angle_setup, the drift's scale, the search parameters (KrigingInputs),
// the engine and its threads (EngineSettings), and the targets (Targets::grid from
// a GridRecord, Targets::data for a cross-validation of the data). A
// cross-validation's per-datum terms and summary: runs/jackknife.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kriging/ksys.h"
#include "runs/engine_settings.h"
#include "runs/point_estimate.h"
#include "runs/targets.h"

namespace dk {

// What the engine found at one target point.
struct PointResult {
  std::int64_t point;  // 0, 1, 2, ... in output order
  Point target;
  PointOutcome outcome;
  Estimate estimate;  // the engine's floats; meaningful only when Estimated
};

// A consecutive stretch of points, [first, end).
struct ChunkSpan {
  std::int64_t first = 0;
  std::int64_t end = 0;
  bool complete = true;  // false: point `end` failed, and is raised next
};

// What runs where:
//   - Points are estimated in chunks of consecutive point numbers, each
//     chunk on one worker thread. point() runs right there, on that worker,
//     once per point of the chunk in point order; calls for different
//     chunks run at the same time on different workers. So point() writes
//     only storage of its own: the chunk's slot (see below) or elements of
//     its own point in an output array.
//   - write_chunk() is called once per chunk, strictly in chunk order and
//     never two at a time (on whichever thread finished the chunk due next,
//     or on the calling thread). Whatever leaves in order goes out here.
//   - A slot is the consumer's storage for one chunk in flight; the loop
//     says how many there are (slots()) before the first call, and a slot
//     is not reused before write_chunk() of its chunk has returned. Each
//     worker has slots of its own, so a slot stays warm in one cache.
//
// Writing one: keep per-slot storage (sized in slots(), cleared in
// begin_chunk()), fill it or an output array at result.point in point(),
// and hand a slot's contents on in write_chunk(); catch the run's failure
// around the run (a RunFailure's `point` says where). The program's own is
// ReportWriter (runs/report_writer.h): it lays out the report's lines and
// GRID.OUT's records in point() by a PointLayout and writes them in
// write_chunk() by write_in_order.
class PointConsumer {
 public:
  virtual ~PointConsumer() = default;
  // Before anything else: chunks in flight use slots 0 .. slots - 1.
  virtual void slots(std::size_t count) { (void)count; }
  // On a worker, before the first point() of a chunk in `slot`.
  virtual void begin_chunk(std::size_t slot, std::int64_t first) {
    (void)slot;
    (void)first;
  }
  // On a worker: one point of the chunk in `slot`.
  virtual void point(std::size_t slot, const PointResult& result) = 0;
  // In chunk order, one at a time: the chunk in `slot` is done.
  virtual void write_chunk(std::size_t slot, const ChunkSpan& span) = 0;
};

enum class RunEnd { Finished, Stopped };

// The engine set up for one set of inputs: the data index built once and
// each worker's storage kept, so that a caller that runs the points in
// several stretches (a process that is handed blocks of points by another)
// pays for them once. One run at a time.
//
// The plain engine (EngineSettings::plain) runs everything on the calling thread
// with the full scan and the reference kernels; the fast one on
// EngineSettings::thread_count() workers (down to none if the system grants no
// thread: then the calling thread does the work). The floats each point
// gets are the same either way, and so is everything a consumer sees, bar
// which thread calls point().
class PointEngine {
 public:
  // `in` (and what it refers to) must outlive the engine.
  PointEngine(const KrigingInputs& in, const EngineSettings& engine);
  PointEngine(const PointEngine&) = delete;
  PointEngine& operator=(const PointEngine&) = delete;
  ~PointEngine();

  // Points [first, end) of `targets` (end -1: to the last), handed to
  // `consumer` as PointConsumer describes.
  //
  // Failure order: when point k fails (its estimate, its coordinates or
  // the consumer's point() raising), the points of its chunk before k have
  // had point(), that chunk's write_chunk() is called with `complete` false
  // and `end` = k, after every chunk before it; then the failure is raised,
  // a RunFailure carrying k in `point`. So the consumer has seen exactly
  // the points first .. k-1 in order. A failure of write_chunk() itself
  // ends the run the same way: nothing is written after it and it is
  // raised. Chunks computed beyond the failure are thrown away. Every
  // worker has been joined when run returns or raises.
  //
  // Stopping: `stop` (optional) is read before every chunk is handed out or
  // written, and every tenth of a second by a thread that waits; a chunk
  // being computed (at most 256 points) is finished first. Once it is set,
  // no more chunks are handed out or written, the workers are joined and
  // the run returns RunEnd::Stopped; chunks computed and not yet written
  // are dropped, so what was written is points first .. some k - 1, in
  // order. It may be set from another thread or a signal handler
  // (std::atomic<bool> is lock-free).
  RunEnd run(const Targets& targets, PointConsumer& consumer,
             const std::atomic<bool>* stop = nullptr, std::int64_t first = 0,
             std::int64_t end = -1);

  struct Setup;  // the index and the workers' storage, in point_loop.cpp

 private:
  std::unique_ptr<Setup> setup_;
};

// All in one: PointEngine(in, engine).run(targets, consumer, stop, first, end).
RunEnd run_points(const KrigingInputs& in, const EngineSettings& engine, const Targets& targets,
                  PointConsumer& consumer, const std::atomic<bool>* stop = nullptr,
                  std::int64_t first = 0, std::int64_t end = -1);

}  // namespace dk
