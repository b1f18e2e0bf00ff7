#include "mpi/share_out.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mpi/block_work.h"
#include "mpi/comm.h"
#include "mpi/deck_relay.h"
#include "mpi/messages.h"
#include "mpi/shared_grid_file.h"
#include "runs/progress_line.h"
#include "runs/report_writer.h"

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
  enum class Records { kWaiting, kPlaced, kOnFile, kFailed } records = Records::kWaiting;
  std::uint64_t offset = 0;   // where they begin in GRID.OUT, once placed
  std::uint64_t reached = 0;  // how many of them are on file
  int error = 0;              // of the write that stopped short
};

// Rank 0's side of a run. GRID.OUT's records are written at their offsets:
// a block's offset is the length of the records before it, known once
// those blocks are back, and its records are written there by the rank
// that holds them (the one that computed them, where it could open the
// file; else rank 0), while the ranks compute on. A block's report lines
// go out once its records are on file, so that where a write fails the
// report ends where one writer's would.
//
// A write may fail (a full disk). Writes made side by side can fill the
// disk out of order and leave records beyond the gap, so then the job waits
// for every write under way, cuts the file back to what reached it in
// order, and from there writes one block at a time, in order, as one
// writer does: the first write that fails then leaves the file as one
// writer's would, and the lines go on up to the point whose record
// completed the first 1024-byte block that did not reach the file.
class Rank0Run {
 public:
  Rank0Run(int ranks, RunContext& ctx, const KrigingInputs& in, const Targets& targets,
           const PointFormat& format, JackknifeTable* table);
  void run();

 private:
  Block block(std::int64_t i) const {
    return Block{i * size_, std::min(points_, (i + 1) * size_)};
  }
  bool room() const { return next_out_ < blocks_ && next_out_ < next_write_ + window_; }
  void hand_out();
  bool take_arrivals();
  void arrived(ArrivedResult&& a, int owner);
  void place();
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

  std::vector<int> holding_;  // blocks handed out and not back, per rank
  std::vector<int> kept_;     // blocks back whose records the rank keeps, not yet written
  std::vector<bool> writes_;  // the ranks that have written GRID.OUT
  std::map<std::int64_t, Pending> pending_;  // back, not yet written
  // Written blocks, kept for their buffers: taking a block from another
  // rank then costs no allocation (and no fresh pages).
  std::vector<ArrivedResult> spare_;
  std::int64_t next_out_ = 0;    // the next block to hand out
  std::int64_t next_write_ = 0;  // the next block whose lines go out
  std::int64_t next_place_ = 0;  // the next block whose records to place
  std::int64_t offsets_set_ = 0;  // blocks before this have their offset
  std::uint64_t next_offset_ = 0;  // the offset of block offsets_set_
  std::uint64_t write_offset_ = 0;  // the offset of block next_write_
  std::int64_t last_placed_ = -1;  // a block that failed: nothing after it is placed
  int in_flight_ = 0;            // placed, its answer not yet in
  bool one_by_one_ = false;      // one write at a time, in order
  bool draining_ = false;        // a write failed: no more until all are in
  // The write that failed for good, as one writer's would have: the end of
  // the 1024-byte block it did not complete, and its error.
  struct Failed {
    std::uint64_t block_end = 0;
    int error = 0;
  };
  std::optional<Failed> failed_;
  // Of the block whose lines are being written: the length of the records
  // that one writer would have written by now.
  std::size_t lines_records_ = 0;
};

Rank0Run::Rank0Run(int ranks, RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                   const PointFormat& format, JackknifeTable* table)
    : ranks_(ranks),
      ctx_(ctx),
      table_(table),
      points_(targets.count()),
      size_(block_points(points_, ranks - 1)),
      blocks_((points_ + size_ - 1) / size_),
      window_(4 * std::int64_t{ranks - 1} + 2),
      at_offsets_(ctx.grid.is_open()),
      progress_(ctx.warnings, ctx.report.sink(), points_, ctx.engine.progress_after),
      holding_(static_cast<std::size_t>(ranks), 0),
      kept_(static_cast<std::size_t>(ranks), 0),
      writes_(static_cast<std::size_t>(ranks), false) {
  if (const int cpus = ctx.engine.thread_count(); cpus > 1) {
    Engine engine = ctx.engine;
    engine.threads = cpus - 1;
    local_.emplace(in, engine, targets, format, table);
  }
}

void Rank0Run::hand_out() {
  for (int most = 1; most <= 2; ++most) {
    for (int r = 1; r < ranks_ && room(); ++r) {
      const auto ur = static_cast<std::size_t>(r);
      if (holding_[ur] >= most || kept_[ur] + holding_[ur] >= kMostKept) continue;
      send(r, kAssign, encode(Assignment{block(next_out_), next_write_ * size_}));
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
    const Written w = decode_written(a.message.bytes);
    const auto it = pending_.find(w.first / size_);
    if (it == pending_.end() || it->second.records != Pending::Records::kPlaced ||
        it->second.owner != from)
      abort_job("a block's write out of step");
    Pending& p = it->second;
    p.reached = w.reached;
    p.error = w.error;
    p.records = w.error ? Pending::Records::kFailed : Pending::Records::kOnFile;
    if (w.error) draining_ = true;
    --in_flight_;
    keep_spare(std::move(a));
  } else {
    abort_job("a message out of step");
  }
  return true;
}

void Rank0Run::arrived(ArrivedResult&& a, int owner) {
  const BlockResult& r = a.result;
  if (r.first % size_ != 0 || r.first / size_ < next_write_) abort_job("a block out of step");
  Pending& p = pending_[r.first / size_];
  p.arrived = std::move(a);
  p.owner = r.records_kept ? owner : 0;
  if (r.records_kept) {
    ++kept_[static_cast<std::size_t>(owner)];
    writes_[static_cast<std::size_t>(owner)] = true;
  }
}

void Rank0Run::place() {
  while (at_offsets_ && !failed_ && !draining_ && !(one_by_one_ && in_flight_ > 0) &&
         (last_placed_ < 0 || next_place_ <= last_placed_)) {
    const auto it = pending_.find(next_place_);
    if (it == pending_.end()) return;
    Pending& p = it->second;
    const std::uint64_t size = p.arrived.records_size();
    if (next_place_ == offsets_set_) {
      p.offset = next_offset_;
      next_offset_ += size;
      ++offsets_set_;
    }
    if (p.arrived.result.failure) last_placed_ = next_place_;
    ++next_place_;
    if (p.reached == size) {
      p.records = Pending::Records::kOnFile;
    } else if (p.owner != 0) {
      send(p.owner, kPlace,
           encode(Placement{p.arrived.result.first, p.offset, p.reached, next_write_ * size_}));
      p.records = Pending::Records::kPlaced;
      ++in_flight_;
    } else {
      const std::string_view rest = p.arrived.points().grid.substr(p.reached);
      std::size_t written = 0;
      p.error = ctx_.grid.write_at(p.offset + p.reached, rest, &written);
      p.reached += written;
      p.records = p.error ? Pending::Records::kFailed : Pending::Records::kOnFile;
      if (p.error) draining_ = true;
    }
  }
}

bool Rank0Run::settle() {
  for (auto it = pending_.begin(); it != pending_.end() && it->first == next_write_;) {
    Pending& p = it->second;
    if (at_offsets_ && !failed_) {
      if (p.records == Pending::Records::kWaiting || p.records == Pending::Records::kPlaced)
        return false;
      if (p.records == Pending::Records::kFailed) {
        if (!one_by_one_) {
          if (in_flight_ > 0) return false;
          ctx_.grid.cut_to(p.offset + p.reached);
          one_by_one_ = true;
          draining_ = false;
          for (auto q = std::next(it); q != pending_.end() && q->first < next_place_; ++q) {
            q->second.records = Pending::Records::kWaiting;
            q->second.reached = 0;
          }
          p.records = Pending::Records::kWaiting;
          next_place_ = next_write_;
          return true;
        }
        const std::uint64_t at = p.offset + p.reached;
        failed_ = Failed{(at / GridFile::kBlock + 1) * GridFile::kBlock, p.error};
      }
    }
    write_lines(p);
    if (p.owner != 0) --kept_[static_cast<std::size_t>(p.owner)];
    write_offset_ += p.arrived.records_size();
    lines_records_ = 0;
    keep_spare(std::move(p.arrived));
    it = pending_.erase(it);
    ++next_write_;
  }
  return false;
}

void Rank0Run::write_lines(Pending& p) {
  const BlockResult& done = p.arrived.result;
  PointBytes points = p.arrived.points();
  if (!at_offsets_) {
    write_in_order(points, ctx_, progress_);
  } else {
    if (failed_) {
      // The point whose record would have completed the block that failed:
      // its line is the last.
      const auto meets = std::find_if(points.ends.begin(), points.ends.end(), [&](const auto& e) {
        return write_offset_ + e.grid >= failed_->block_end;
      });
      if (meets != points.ends.end()) {
        points.ends = points.ends.first(static_cast<std::size_t>(meets - points.ends.begin()) + 1);
        write_in_order(points, ctx_, progress_, &lines_records_);
        ctx_.grid.note_write_failure(failed_->error, false);
        ctx_.grid.raise_write_failure();
      }
    }
    write_in_order(points, ctx_, progress_, &lines_records_);
  }
  if (table_) take_terms(done, *table_);
  if (done.failure) throw *done.failure;
  progress_.update(done.end);
}

// Before the run ends early: every write placed has answered, so that
// nothing reaches the file after the cut.
void Rank0Run::wait_for_writes() {
  for (Message m; in_flight_ > 0;) {
    receive(kAnySource, kAnyTag, m);
    if (m.tag == kWritten) --in_flight_;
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
  if (failed_) error = failed_->error;
  if (error) ctx_.grid.note_write_failure(error, true);
}

void Rank0Run::run() {
  if (at_offsets_) {
    const std::string file = encode(identify(ctx_.grid.descriptor()));
    for (int r = 1; r < ranks_; ++r) send(r, kGridFile, file);
  }
  try {
    hand_out();
    for (int polls = 0; next_write_ < blocks_;) {
      if (!take_arrivals()) {
        pause_after(polls++);
        continue;
      }
      polls = 0;
      do place();
      while (settle());
      hand_out();
    }
  } catch (...) {
    if (at_offsets_) {
      wait_for_writes();
      // The records one writer would have written by now.
      if (!failed_) ctx_.grid.cut_to(write_offset_ + lines_records_);
    }
    throw;
  }
  if (at_offsets_) close_grid();
}

}  // namespace

std::int64_t block_points(std::int64_t points, int workers) {
  return std::clamp<std::int64_t>(points / (8 * std::int64_t{std::max(workers, 1)}), 16, 4096);
}

void SharedOutPoints::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                          const PointFormat& format, JackknifeTable* table) {
  Rank0Run(ranks_, ctx, in, targets, format, table).run();
}

void BlockPoints::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                      const PointFormat& format, JackknifeTable* table) {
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
      case kEnd:
        throw JobEnded{decode_status(m.bytes)};
      case kGridFile:
        kept.open(decode_identity(m.bytes));
        break;
      case kPlace:
        write(m);
        break;
      case kCloseGrid:
        send(0, kGridClosed, encode_status(kept.close()));
        break;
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
      default:
        abort_job("a message out of step");
    }
  }
}

}  // namespace dk::mpi
