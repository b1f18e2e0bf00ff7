#include "mpi/share_out.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mpi/block_work.h"
#include "mpi/comm.h"
#include "mpi/deck_relay.h"
#include "mpi/end_notice.h"
#include "mpi/messages.h"
#include "mpi/offset_writer.h"
#include "mpi/shared_grid_file.h"
#include "runs/progress_line.h"
#include "runs/report_writer.h"
#include "runs/work_share.h"

namespace dk::mpi {
namespace {

// Blocks whose GRID.OUT records a rank keeps, waiting to be placed, at most.
constexpr int kMostKept = 4;

void take_terms(const BlockResult& from, JackknifeTable& to) {
  const std::size_t n = static_cast<std::size_t>(from.end - from.first);
  if (from.ERROR.size() != n || from.VAR.size() != n || from.JNIFE.size() != n ||
      from.end > static_cast<std::int64_t>(to.ERROR.size()))
    abort_job("a block's cross-validation terms out of step");
  std::copy(from.ERROR.begin(), from.ERROR.end(), to.ERROR.begin() + from.first);
  std::copy(from.VAR.begin(), from.VAR.end(), to.VAR.begin() + from.first);
  std::copy(from.JNIFE.begin(), from.JNIFE.end(), to.JNIFE.begin() + from.first);
}

// A block back at rank 0, until its output is written.
struct Pending {
  ArrivedResult arrived;
  int owner = 0;  // the rank that holds its GRID.OUT records (0: they are in `arrived`)
};

// Rank 0's side of a run: hands out blocks, takes them back, and writes
// their lines in order; GRID.OUT's records go through an OffsetWriter.
class Rank0Run final : private OffsetWriter::Ports {
 public:
  Rank0Run(int ranks, RunContext& ctx, const KrigingInputs& in, const Targets& targets,
           const PointLayout& format, JackknifeTable* table);
  void run();

 private:
  // The writer's ports: placements as messages, rank 0's writes to its file.
  void place(int rank, const Placement& p) override { send(rank, kPlace, encode(p)); }
  int write_at(std::uint64_t offset, std::string_view bytes, std::size_t* written) override {
    return ctx_.grid.write_at(offset, bytes, written);
  }
  void cut_to(std::uint64_t size) override { ctx_.grid.cut_to(size); }

  Block block(std::int64_t i) const { return Block{i * size_, std::min(points_, (i + 1) * size_)}; }
  bool room() const { return next_out_ < blocks_ && next_out_ < writer_.next_write() + window_; }
  void hand_out();
  bool take_arrivals();
  void arrived(ArrivedResult&& a, int owner);
  // Whether the writing has to start again from a block already placed.
  bool settle();
  void write_lines(Pending& p);
  void keep_spare(ArrivedResult&& a) {
    // Enough for the messages that come in one after the other; blocks
    // computed here add to them, and more would only hold memory.
    if (spare_.size() < 8) spare_.push_back(std::move(a));
  }
  void wait_for_writes();
  void close_grid();

  int ranks_;
  RunContext& ctx_;
  JackknifeTable* table_;
  const std::int64_t points_, size_, blocks_, window_;
  const bool at_offsets_;  // a grid run: GRID.OUT's records written at their offsets
  ProgressLine progress_;
  std::optional<LocalBlocks> local_;
  OffsetWriter writer_;

  std::vector<int> holding_;  // blocks handed out and not back, per rank
  std::vector<int> kept_;     // blocks back whose records the rank keeps, not yet written
  std::vector<bool> writes_;  // the ranks that have written GRID.OUT
  std::map<std::int64_t, Pending> pending_;  // back, not yet written
  // Written blocks, kept for their buffers: taking a block from another
  // rank then costs no allocation (and no fresh pages).
  std::vector<ArrivedResult> spare_;
  std::int64_t next_out_ = 0;  // the next block to hand out
};

Rank0Run::Rank0Run(int ranks, RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                   const PointLayout& format, JackknifeTable* table)
    : ranks_(ranks),
      ctx_(ctx),
      table_(table),
      points_(targets.count()),
      size_(block_points(points_, ranks - 1)),
      blocks_((points_ + size_ - 1) / size_),
      window_(4 * std::int64_t{ranks - 1} + 2),
      at_offsets_(ctx.grid.is_open()),
      progress_(ctx.warnings, ctx.report.sink(), points_, ctx.engine.progress_after),
      writer_(*this, size_, at_offsets_),
      holding_(static_cast<std::size_t>(ranks), 0),
      kept_(static_cast<std::size_t>(ranks), 0),
      writes_(static_cast<std::size_t>(ranks), false) {
  if (const int cpus = ctx.engine.thread_count(); cpus > 1) {
    EngineSettings engine = ctx.engine;
    engine.threads = cpus - 1;
    local_.emplace(in, engine, targets, format, table);
  }
}

void Rank0Run::hand_out() {
  for (int most = 1; most <= 2; ++most) {
    for (int r = 1; r < ranks_ && room(); ++r) {
      const auto ur = static_cast<std::size_t>(r);
      if (holding_[ur] >= most || kept_[ur] + holding_[ur] >= kMostKept) continue;
      send(r, kAssign, encode(Assignment{block(next_out_), writer_.next_write() * size_}));
      ++holding_[ur];
      ++next_out_;
    }
    if (local_ && local_->idle() && room()) {
      local_->start(block(next_out_));
      ++next_out_;
    }
  }
}

bool Rank0Run::take_arrivals() {
  if (std::optional<BlockResult> mine = local_ ? local_->take() : std::nullopt) {
    ArrivedResult a;
    a.result = std::move(*mine);
    arrived(std::move(a), 0);
    return true;
  }
  if (!waiting(kAnySource, kAnyTag)) return false;
  ArrivedResult a;
  if (!spare_.empty()) {
    a = std::move(spare_.back());
    spare_.pop_back();
  }
  receive(kAnySource, kAnyTag, a.message);
  const int from = a.message.source;
  if (a.message.tag == kResult) {
    decode_result(a);
    --holding_[static_cast<std::size_t>(from)];
    arrived(std::move(a), from);
  } else if (a.message.tag == kWritten) {
    if (!writer_.written(from, decode_written(a.message.bytes)))
      abort_job("a block's write out of step");
    keep_spare(std::move(a));
  } else {
    abort_job("a message out of step");
  }
  return true;
}

void Rank0Run::arrived(ArrivedResult&& a, int owner) {
  const BlockResult& r = a.result;
  if (r.first % size_ != 0 || r.first / size_ < writer_.next_write())
    abort_job("a block out of step");
  const std::int64_t i = r.first / size_;
  Pending& p = pending_[i];
  p.arrived = std::move(a);
  p.owner = p.arrived.result.records_kept ? owner : 0;
  if (p.arrived.result.records_kept) {
    ++kept_[static_cast<std::size_t>(owner)];
    writes_[static_cast<std::size_t>(owner)] = true;
  }
  writer_.arrived(i, p.owner, p.arrived.records_size(),
                  p.owner == 0 ? p.arrived.points().grid : std::string_view(),
                  p.arrived.result.failure.has_value());
}

bool Rank0Run::settle() {
  for (auto it = pending_.find(writer_.next_write()); it != pending_.end();
       it = pending_.find(writer_.next_write())) {
    switch (writer_.turn()) {
      case OffsetWriter::Turn::kWait: return false;
      case OffsetWriter::Turn::kAgain: return true;
      case OffsetWriter::Turn::kLines: break;
    }
    Pending& p = it->second;
    write_lines(p);
    if (p.owner != 0) --kept_[static_cast<std::size_t>(p.owner)];
    writer_.done();
    if (at_offsets_) note_ordered_prefix(writer_.ordered_prefix());
    keep_spare(std::move(p.arrived));
    pending_.erase(it);
  }
  return false;
}

void Rank0Run::write_lines(Pending& p) {
  const BlockResult& done = p.arrived.result;
  OutputView points = p.arrived.points();
  if (!at_offsets_) {
    write_in_order(points, ctx_, progress_);
  } else {
    if (const std::optional<std::size_t> last = writer_.lines_before_failure(points.ends)) {
      points.ends = points.ends.first(*last);
      write_in_order(points, ctx_, progress_, writer_.lines_records());
      ctx_.grid.note_write_failure(writer_.failed()->error, false);
      ctx_.grid.raise_write_failure();
    }
    write_in_order(points, ctx_, progress_, writer_.lines_records());
  }
  if (table_) take_terms(done, *table_);
  if (done.failure) throw *done.failure;
  progress_.update(done.end);
}

// Before the run ends early: every write placed has answered, so that
// nothing reaches the file after the cut.
void Rank0Run::wait_for_writes() {
  for (Message m; writer_.in_flight() > 0;) {
    receive(kAnySource, kAnyTag, m);
    if (m.tag == kWritten) writer_.answer_while_ending();
  }
}

// The ranks that wrote GRID.OUT close it; a failure there is the file's
// failure on closing, as one writer's close would have it.
void Rank0Run::close_grid() {
  int error = 0;
  for (int r = 1; r < ranks_; ++r)
    if (writes_[static_cast<std::size_t>(r)]) send(r, kCloseGrid, {});
  for (int r = 1; r < ranks_; ++r) {
    if (!writes_[static_cast<std::size_t>(r)]) continue;
    const int e = decode_status(receive(r, kGridClosed).bytes);
    if (error == 0) error = e;
  }
  if (writer_.failed()) error = writer_.failed()->error;
  if (error) ctx_.grid.note_write_failure(error, true);
}

// While other ranks may write GRID.OUT: rank 0 holds the file's lock, and
// an end from outside cuts the file back to its records in order.
class SharedWriting {
 public:
  explicit SharedWriting(int fd) : fd_(fd), held_(hold_writers_lock(fd)) {
    if (held_) cut_grid_when_ended(fd_);
  }
  SharedWriting(const SharedWriting&) = delete;
  SharedWriting& operator=(const SharedWriting&) = delete;
  ~SharedWriting() { end(); }
  // Without the lock, no other rank writes: the records all come here.
  bool held() const { return held_; }
  void end() {
    if (!held_) return;
    stop_cutting_grid();
    release_writers_lock(fd_);
    held_ = false;
  }

 private:
  int fd_;
  bool held_;
};

void Rank0Run::run() {
  std::optional<SharedWriting> shared;
  if (at_offsets_) {
    shared.emplace(ctx_.grid.descriptor());
    const std::string file =
        encode(shared->held() ? identify(ctx_.grid.descriptor()) : FileIdentity{});
    for (int r = 1; r < ranks_; ++r) send(r, kGridFile, file);
  }
  try {
    hand_out();
    for (int polls = 0; writer_.next_write() < blocks_;) {
      if (!take_arrivals()) {
        pause_after(polls++);
        continue;
      }
      polls = 0;
      do writer_.place();
      while (settle());
      hand_out();
    }
  } catch (...) {
    if (at_offsets_) {
      wait_for_writes();
      shared->end();
      // The records one writer would have written by now.
      writer_.cut_at_early_end();
    }
    throw;
  }
  if (at_offsets_) close_grid();
}

}  // namespace

std::int64_t block_points(std::int64_t points, int workers) {
  return share_size(points, workers, 4096);
}

void SharedOutPoints::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                          const PointLayout& format, JackknifeTable* table) {
  Rank0Run(ranks_, ctx, in, targets, format, table).run();
}

void BlockPoints::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                      const PointLayout& format, JackknifeTable* table) {
  PointEngine engine(in, ctx.engine);
  BlockCollector collector(format);
  KeptRecords kept;
  // A block's answer goes while the next is computed, so that the rank
  // never idles while rank 0 takes it; the rank holds at most the block in
  // hand and the one on its way, and the GRID.OUT records of a few blocks
  // waiting for their place. The destructor sees the last answer gone.
  std::optional<Outgoing> on_its_way;
  BlockResult result;
  std::string answer;  // buffers of the block in hand, reused
  auto write = [&](const Message& m) {
    send(0, kWritten, encode(kept.write(decode_placement(m.bytes))));
  };
  for (Message m;;) {
    receive(0, kAnyTag, m);
    switch (m.tag) {
      case kEnd: throw JobEnded{decode_status(m.bytes)};
      case kGridFile: kept.open(decode_identity(m.bytes)); break;
      case kPlace: write(m); break;
      case kCloseGrid: send(0, kGridClosed, encode_status(kept.close())); break;
      case kAssign: {
        // Blocks still queued when the job has ended are not worth computing.
        if (waiting(0, kEnd)) break;
        // Writes first: rank 0 writes the lines of a block once its records are on file.
        for (Message p; waiting(0, kPlace);) {
          receive(0, kPlace, p);
          write(p);
        }
        const Assignment a = decode_assignment(m.bytes);
        kept.drop_before(a.settled);
        block_answer(engine, collector, targets, a.block, table, kept, result, answer);
        std::string gone = on_its_way ? on_its_way->release() : std::string();
        on_its_way.emplace(0, kResult, std::move(answer));
        answer = std::move(gone);
        break;
      }
      default: abort_job("a message out of step");
    }
  }
}

}  // namespace dk::mpi
