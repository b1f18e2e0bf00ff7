/*
 * Estimates one block of points and packs the outcome, results or failure, into a BlockResult.
 * Both routes go through compute_block: block_answer encodes its result into bytes, while
 * LocalBlocks runs it on a thread, where take() must yield one block before start() is given the
 * next.
 */
#include "mpi/block_work.h"

#include <system_error>

#include "driver/program.h"
#include "mpi/shared_grid_file.h"

namespace dk::mpi {
namespace {

void copy_terms(const JackknifeTable& from, std::int64_t first, std::int64_t end, BlockResult& to) {
  to.ERROR.assign(from.ERROR.begin() + first, from.ERROR.begin() + end);
  to.VAR.assign(from.VAR.begin() + first, from.VAR.begin() + end);
  to.JNIFE.assign(from.JNIFE.begin() + first, from.JNIFE.begin() + end);
}

}  // namespace

void compute_block(PointEngine& engine, BlockCollector& collector, const Targets& targets,
                   const Block& b, const JackknifeTable* table, BlockResult& r,
                   const std::atomic<bool>* stop) {
  r.first = b.first;
  r.failure.reset();
  r.records_kept = false;
  r.output.clear();
  collector.start(r.output, b.first);
  try {
    engine.run(targets, collector, stop, b.first, b.end);
    r.end = b.end;
  } catch (...) {
    r.failure = failure_of(std::current_exception());
    // Counts only chunks already written: if block [100, 200) fails after the chunk ending at 150,
    // end is 150 and the 50 terms copied below match the output.
    r.end = collector.delivered();
  }
  if (table) copy_terms(*table, r.first, r.end, r);
}

void block_answer(PointEngine& engine, BlockCollector& collector, const Targets& targets,
                  const Block& b, const JackknifeTable* table, KeptRecords& kept, BlockResult& r,
                  std::string& bytes) {
  try {
    compute_block(engine, collector, targets, b, table, r);
    if (kept.is_open()) {
      kept.keep(r.first, r.output.grid());
      r.records_kept = true;
    }
    encode(r, bytes);
  } catch (...) {
    // The assignment replaces anything a failed encode left in bytes.
    bytes = encode(failed_block(b.first, failure_of(std::current_exception())));
  }
}

LocalBlocks::~LocalBlocks() {
  // Set before the join to shorten the wait; the join must finish before the members the thread
  // uses are destroyed.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LocalBlocks::start(const Block& b) {
  busy_ = true;
  done_ = false;
  try {
    thread_ = std::thread([this, b] {
      compute_block(engine_, collector_, targets_, b, table_, result_, &stop_);
      // Set last, so that take() finds result_ complete.
      done_ = true;
    });
  } catch (const std::system_error&) {  // no thread granted: here, then
    compute_block(engine_, collector_, targets_, b, table_, result_);
    done_ = true;
  }
}

std::optional<BlockResult> LocalBlocks::take() {
  if (!busy_ || !done_) return std::nullopt;
  if (thread_.joinable()) thread_.join();
  busy_ = false;
  return std::move(result_);
}

}  // namespace dk::mpi
