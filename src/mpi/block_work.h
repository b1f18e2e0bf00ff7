// Estimating one block of a run's points into a BlockResult: on a rank's
// threads, or, on rank 0, on a thread beside the one that writes.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mpi/messages.h"
#include "runs/jackknife.h"
#include "runs/point_layout.h"
#include "runs/point_loop.h"
#include "runs/targets.h"

namespace dk::mpi {

class KeptRecords;

// A block's points as the engine delivers them, chunk after chunk, laid out
// by the run's PointLayout on the engine's workers.
class BlockCollector final : public PointConsumer {
 public:
  explicit BlockCollector(const PointLayout& format) : format_(format) {}

  void start(OutputBuffer& block, std::int64_t first) {
    block_ = &block;
    delivered_ = first;
  }
  std::int64_t delivered() const { return delivered_; }

  void slots(std::size_t count) override { outputs_.resize(count); }
  void begin_chunk(std::size_t slot, std::int64_t) override { outputs_[slot].clear(); }
  void point(std::size_t slot, const PointResult& r) override { format_.put(r, outputs_[slot]); }
  void write_chunk(std::size_t slot, const ChunkSpan& span) override {
    block_->append(outputs_[slot].bytes());
    delivered_ = span.end;
  }

 private:
  const PointLayout& format_;
  std::vector<OutputBuffer> outputs_;  // per slot
  OutputBuffer* block_ = nullptr;
  std::int64_t delivered_ = 0;
};

// One block estimated into `r` (its buffers reused); a failure goes with
// the result.
void compute_block(PointEngine& engine, BlockCollector& collector, const Targets& targets,
                   const Block& b, const JackknifeTable* table, BlockResult& r,
                   const std::atomic<bool>* stop = nullptr);

// A block's answer to rank 0 into `bytes`: its result (its GRID.OUT
// records kept in `kept`, where that is open), or, where even that cannot
// be made (no memory for the terms or the message), the failure at its
// first point, so that rank 0 never waits for the block.
void block_answer(PointEngine& engine, BlockCollector& collector, const Targets& targets,
                  const Block& b, const JackknifeTable* table, KeptRecords& kept, BlockResult& r,
                  std::string& bytes);

// Rank 0's own share where it may use more than one CPU: one block at a
// time on a thread of its own, with all CPUs but the one that writes.
class LocalBlocks {
 public:
  LocalBlocks(const KrigingInputs& in, const EngineSettings& engine, const Targets& targets,
              const PointLayout& format, const JackknifeTable* table)
      : engine_(in, engine), collector_(format), targets_(targets), table_(table) {}
  LocalBlocks(const LocalBlocks&) = delete;
  LocalBlocks& operator=(const LocalBlocks&) = delete;
  // Unwinding from a failure: the block in hand is cut short.
  ~LocalBlocks();

  bool idle() const { return !busy_; }
  void start(const Block& b);
  // The block, once it is done.
  std::optional<BlockResult> take();

 private:
  PointEngine engine_;
  BlockCollector collector_;
  const Targets& targets_;
  const JackknifeTable* table_;
  std::thread thread_;
  std::atomic<bool> done_{false}, stop_{false};
  bool busy_ = false;
  BlockResult result_;
};

}  // namespace dk::mpi
