#include "mpi/share_out.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/program.h"
#include "mpi/comm.h"
#include "mpi/deck_relay.h"
#include "mpi/messages.h"
#include "runs/point_loop.h"
#include "runs/progress_line.h"
#include "runs/report_writer.h"

namespace dk::mpi {
namespace {

// A block's points as the engine delivers them, chunk after chunk, laid out
// by the run's PointFormat on the engine's workers.
class BlockCollector final : public PointConsumer {
 public:
  explicit BlockCollector(const PointFormat& format) : format_(format) {}

  void start(PointOutput& block, std::int64_t first) {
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
  const PointFormat& format_;
  std::vector<PointOutput> outputs_;  // per slot
  PointOutput* block_ = nullptr;
  std::int64_t delivered_ = 0;
};

void copy_terms(const JackknifeTable& from, std::int64_t first, std::int64_t end,
                BlockResult& to) {
  to.ERROR.assign(from.ERROR.begin() + first, from.ERROR.begin() + end);
  to.VAR.assign(from.VAR.begin() + first, from.VAR.begin() + end);
  to.JNIFE.assign(from.JNIFE.begin() + first, from.JNIFE.begin() + end);
}

void take_terms(const BlockResult& from, JackknifeTable& to) {
  const std::size_t n = static_cast<std::size_t>(from.end - from.first);
  if (from.ERROR.size() != n || from.VAR.size() != n || from.JNIFE.size() != n ||
      from.end > static_cast<std::int64_t>(to.ERROR.size()))
    abort_job("a block's cross-validation terms out of step");
  std::copy(from.ERROR.begin(), from.ERROR.end(), to.ERROR.begin() + from.first);
  std::copy(from.VAR.begin(), from.VAR.end(), to.VAR.begin() + from.first);
  std::copy(from.JNIFE.begin(), from.JNIFE.end(), to.JNIFE.begin() + from.first);
}

// One block estimated into `r` (its buffers reused); a failure goes with
// the result.
void compute_block(PointEngine& engine, BlockCollector& collector, const Targets& targets,
                   const Block& b, const JackknifeTable* table, BlockResult& r,
                   const std::atomic<bool>* stop = nullptr) {
  r.first = b.first;
  r.failure.reset();
  r.output.clear();
  collector.start(r.output, b.first);
  try {
    engine.run(targets, collector, stop, b.first, b.end);
    r.end = b.end;
  } catch (...) {
    r.failure = failure_of(std::current_exception());
    r.end = collector.delivered();
  }
  if (table) copy_terms(*table, r.first, r.end, r);
}

// A block's answer to rank 0 into `bytes`: its result, or, where even that
// cannot be made (no memory for the terms or the message), the failure at
// its first point, so that rank 0 never waits for the block.
void block_answer(PointEngine& engine, BlockCollector& collector, const Targets& targets,
                  const Block& b, const JackknifeTable* table, BlockResult& r,
                  std::string& bytes) {
  try {
    compute_block(engine, collector, targets, b, table, r);
    encode(r, bytes);
  } catch (...) {
    bytes = encode(failed_block(b.first, failure_of(std::current_exception())));
  }
}

// Rank 0's own share where it may use more than one CPU: one block at a
// time on a thread of its own, with all CPUs but the one that writes.
class LocalBlocks {
 public:
  LocalBlocks(const KrigingInputs& in, const Engine& engine, const Targets& targets,
              const PointFormat& format, const JackknifeTable* table)
      : engine_(in, engine), collector_(format), targets_(targets), table_(table) {}
  LocalBlocks(const LocalBlocks&) = delete;
  LocalBlocks& operator=(const LocalBlocks&) = delete;
  // Unwinding from a failure: the block in hand is cut short.
  ~LocalBlocks() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  bool idle() const { return !busy_; }
  void start(const Block& b) {
    busy_ = true;
    done_ = false;
    try {
      thread_ = std::thread([this, b] {
        compute_block(engine_, collector_, targets_, b, table_, result_, &stop_);
        done_ = true;
      });
    } catch (const std::system_error&) {  // no thread granted: here, then
      compute_block(engine_, collector_, targets_, b, table_, result_);
      done_ = true;
    }
  }
  // The block, once it is done.
  std::optional<BlockResult> take() {
    if (!busy_ || !done_) return std::nullopt;
    if (thread_.joinable()) thread_.join();
    busy_ = false;
    return std::move(result_);
  }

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

}  // namespace

std::int64_t block_points(std::int64_t points, int workers) {
  return std::clamp<std::int64_t>(points / (8 * std::int64_t{std::max(workers, 1)}), 16, 4096);
}

void SharedOutPoints::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                          const PointFormat& format, JackknifeTable* table) {
  const std::int64_t points = targets.count();
  const int workers = ranks_ - 1;
  const std::int64_t size = block_points(points, workers);
  const std::int64_t blocks = (points + size - 1) / size;
  const std::int64_t window = 2 * std::int64_t{workers} + 2;
  ProgressLine progress(ctx.warnings, ctx.report.sink(), points, ctx.engine.progress_after);

  std::vector<int> holding(static_cast<std::size_t>(ranks_), 0);  // blocks handed out, per rank
  std::map<std::int64_t, ArrivedResult> ready;  // back, waiting for the blocks before them
  // Written blocks' results, kept for their buffers: taking a block from
  // another rank then costs no allocation (and no fresh pages).
  std::vector<ArrivedResult> spare;
  std::int64_t next_out = 0, next_write = 0;
  std::optional<LocalBlocks> local;
  if (const int cpus = ctx.engine.thread_count(); cpus > 1) {
    Engine engine = ctx.engine;
    engine.threads = cpus - 1;
    local.emplace(in, engine, targets, format, table);
  }
  auto next_block = [&] { return Block{next_out * size, std::min(points, (next_out + 1) * size)}; };
  auto room = [&] { return next_out < blocks && next_out < next_write + window; };
  auto hand_out = [&] {
    for (int most = 1; most <= 2; ++most) {
      for (int r = 1; r < ranks_ && room(); ++r) {
        if (holding[static_cast<std::size_t>(r)] >= most) continue;
        send(r, kAssign, encode(next_block()));
        ++holding[static_cast<std::size_t>(r)];
        ++next_out;
      }
      if (local && local->idle() && room()) {
        local->start(next_block());
        ++next_out;
      }
    }
  };

  hand_out();
  for (int polls = 0; next_write < blocks;) {
    ArrivedResult arrived;
    if (std::optional<BlockResult> mine = local ? local->take() : std::nullopt) {
      arrived.result = std::move(*mine);
    } else if (waiting(kAnySource, kResult)) {
      if (!spare.empty()) {
        arrived = std::move(spare.back());
        spare.pop_back();
      }
      receive(kAnySource, kResult, arrived.message);
      decode_result(arrived);
      --holding[static_cast<std::size_t>(arrived.message.source)];
    } else {
      pause_after(polls++);
      continue;
    }
    polls = 0;
    const BlockResult& r = arrived.result;
    if (r.first % size != 0 || r.first / size < next_write) abort_job("a block out of step");
    ready.emplace(r.first / size, std::move(arrived));
    for (auto it = ready.begin(); it != ready.end() && it->first == next_write;
         it = ready.erase(it), ++next_write) {
      const BlockResult& done = it->second.result;
      if (table) take_terms(done, *table);
      write_in_order(it->second.points(), ctx, progress);
      if (done.failure) throw *done.failure;
      progress.update(done.end);
      spare.push_back(std::move(it->second));
    }
    hand_out();
  }
}

void BlockPoints::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                      const PointFormat& format, JackknifeTable* table) {
  PointEngine engine(in, ctx.engine);
  BlockCollector collector(format);
  // A block's answer goes while the next is computed, so that the rank
  // never idles while rank 0 takes it; the rank holds at most the block in
  // hand and the one on its way. The destructor sees the last one gone.
  std::optional<Outgoing> on_its_way;
  BlockResult result;
  std::string answer;  // buffers of the block in hand, reused
  for (;;) {
    const Message m = receive(0, kAnyTag);
    if (m.tag == kEnd) throw JobEnded{decode_status(m.bytes)};
    if (m.tag != kAssign) abort_job("a block's hand-out out of step");
    // Blocks still queued when the job has ended are not worth computing.
    if (waiting(0, kEnd)) continue;
    block_answer(engine, collector, targets, decode_block(m.bytes), table, result, answer);
    std::string gone = on_its_way ? on_its_way->release() : std::string();
    on_its_way.emplace(0, kResult, std::move(answer));
    answer = std::move(gone);
  }
}

}  // namespace dk::mpi
