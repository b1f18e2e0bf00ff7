#include "runs/point_loop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "runs/progress_line.h"

namespace dk {
namespace {

// Points per chunk: enough that handing chunks out costs nothing next to
// estimating them, few enough that every worker gets several and that the
// last chunks keep the others idle for little time.
std::int64_t chunk_size(std::int64_t points, int workers) {
  const std::int64_t share = points / (8 * std::int64_t{std::max(workers, 1)});
  return std::clamp<std::int64_t>(share, 16, 256);
}

// One stretch's output to the report, GRID.OUT and standard error, exactly
// as point after point would write it (the report's line, then the
// GRID.OUT record, then any warning); then its failure, if it had one.
//
// Only what leaves the program can tell the order, so the points go in
// runs: a run starts with a point whose line may make the report write out
// its buffer, goes on while the lines fit in that buffer, and ends with a
// warning if one comes. The GRID.OUT records of the whole run go out
// together before the rest of its lines; where that writing fails, only
// the lines up to the point at which it failed follow, and then the
// failure, as one point after the other would have had it.
void write_in_order(const PointOutput& out, RunContext& ctx, ProgressLine& progress) {
  const std::string_view report = out.report_bytes();
  const std::string_view grid = out.grid_bytes();
  const std::string_view warnings = out.warning_bytes();
  const std::vector<PointOutput::End>& ends = out.ends();
  ByteSink& sink = ctx.report.sink();
  auto start = [&](std::size_t i) { return i == 0 ? PointOutput::End{0, 0, 0} : ends[i - 1]; };
  auto line = [&](std::size_t i) {
    return report.substr(start(i).report, ends[i].report - start(i).report);
  };
  auto warned = [&](std::size_t i) { return ends[i].warnings > start(i).warnings; };
  std::vector<std::size_t> grid_ends;
  for (std::size_t i = 0; i < ends.size();) {
    if (!line(i).empty()) sink.write(line(i));
    std::size_t j = i + 1;
    for (std::size_t room = sink.room(); j < ends.size() && !warned(j - 1); ++j) {
      if (line(j).size() > room) break;
      room -= line(j).size();
    }
    grid_ends.clear();
    for (std::size_t k = i; k < j; ++k) grid_ends.push_back(ends[k].grid - start(i).grid);
    const std::size_t records = ends[j - 1].grid - start(i).grid;
    const std::size_t stored =
        records == 0 ? j - i
                     : ctx.grid.append_points(grid.substr(start(i).grid, records),
                                              grid_ends.data(), j - i);
    for (std::size_t k = i + 1; k <= i + stored && k < j; ++k)
      if (!line(k).empty()) sink.write(line(k));
    if (stored < j - i) ctx.grid.raise_write_failure();
    if (warned(j - 1)) {
      progress.erase();
      ctx.warnings.write(warnings.substr(start(j - 1).warnings,
                                         ends[j - 1].warnings - start(j - 1).warnings));
    }
    i = j;
  }
  if (out.failure) std::rethrow_exception(out.failure);
}

}  // namespace

void run_points(RunContext& ctx, const SearchParams& sp, std::int64_t points,
                const PointJob& job) {
  if (points <= 0) return;
  const SharedBlocks& b = ctx.blocks;
  const bool plain = ctx.engine.plain;
  std::optional<DataIndex> index;
  if (!plain) index.emplace(b.data, b.vg, sp.RADIUS);

  const int wanted = plain ? 0 : ctx.engine.thread_count();
  const std::int64_t chunk = chunk_size(points, wanted);
  const std::int64_t nchunks = (points + chunk - 1) / chunk;
  const int workers = static_cast<int>(std::min<std::int64_t>(wanted, nchunks));
  std::vector<PointWork> works(static_cast<std::size_t>(std::max(workers, 1)));
  if (plain) works[0].use_reference_kernels();
  ProgressLine progress(ctx.warnings, ctx.report.sink(), points, ctx.engine.progress_after);

  // Chunk c into `out`, stopping at the first failure; never throws.
  auto compute = [&](std::int64_t c, PointOutput& out, PointWork& work) {
    out.clear();
    PointKriging kriging{b, sp, index ? &*index : nullptr, work};
    const std::int64_t first = c * chunk;
    const std::int64_t end = std::min(points, first + chunk);
    try {
      for (std::int64_t k = first; k < end; ++k) job(k, kriging, out);
    } catch (...) {
      out.failure = std::current_exception();
    }
  };

  // At most `ring` chunks in flight, so memory stays bounded on any grid:
  // a few outputs per worker, which it fills in turn (its own memory, warm
  // in its cache), each free again once written; a worker whose chunk is
  // slow to come holds the others up only once theirs are all full.
  constexpr std::size_t kOutputsPerWorker = 4;
  const std::int64_t ring =
      static_cast<std::int64_t>(kOutputsPerWorker) * std::int64_t{std::max(workers, 1)};
  std::vector<PointOutput> outputs(static_cast<std::size_t>(ring));
  std::vector<char> output_busy(static_cast<std::size_t>(ring), 0);
  std::vector<std::size_t> output_of(static_cast<std::size_t>(ring));  // of chunk c at c % ring
  std::vector<char> ready(static_cast<std::size_t>(ring), 0);
  // Chunk c's output, which is ready, to the report, GRID.OUT and standard
  // error, then the progress; throws its failure or one in writing it.
  auto write_chunk = [&](std::int64_t c) {
    write_in_order(outputs[output_of[static_cast<std::size_t>(c % ring)]], ctx, progress);
    progress.update(std::min(points, (c + 1) * chunk));
  };
  std::mutex m;
  std::condition_variable changed;
  std::int64_t next = 0;     // next chunk to hand out
  std::int64_t written = 0;  // chunks written so far
  bool writing = false;      // a worker is writing chunks out
  bool stop = false;
  std::exception_ptr write_fault;   // a chunk's failure, or one in writing it
  std::exception_ptr worker_fault;  // a worker's own, outside any chunk

  // The output goes out in order from the workers themselves: whoever
  // finishes the chunk due next writes it, from its own cache, and every one
  // after it that is ready, while the others go on computing.
  auto write_ready = [&](std::unique_lock<std::mutex>& lock) {
    while (!writing && !stop && written < nchunks &&
           ready[static_cast<std::size_t>(written % ring)]) {
      writing = true;
      const std::int64_t w = written;
      const auto s = static_cast<std::size_t>(w % ring);
      const std::size_t o = output_of[s];
      lock.unlock();
      try {
        write_chunk(w);
      } catch (...) {
        lock.lock();
        write_fault = std::current_exception();
        stop = true;
        writing = false;
        return;
      }
      lock.lock();
      ready[s] = 0;
      output_busy[o] = 0;
      written = w + 1;
      writing = false;
    }
  };

  auto worker = [&](int id) {
    try {
      for (;;) {
        std::int64_t c;
        const std::size_t mine = kOutputsPerWorker * static_cast<std::size_t>(id);
        std::size_t o = mine + kOutputsPerWorker;  // a free one of its outputs, once there is
        auto free_output = [&] {
          for (o = mine; o < mine + kOutputsPerWorker; ++o)
            if (!output_busy[o]) return true;
          return false;
        };
        {
          std::unique_lock lock(m);
          changed.wait(lock, [&] {
            return stop || next >= nchunks || (next < written + ring && free_output());
          });
          if (stop || next >= nchunks) return;
          output_busy[o] = 1;
          c = next++;
          output_of[static_cast<std::size_t>(c % ring)] = o;
        }
        compute(c, outputs[o], works[static_cast<std::size_t>(id)]);
        {
          std::unique_lock lock(m);
          ready[static_cast<std::size_t>(c % ring)] = 1;
          write_ready(lock);
        }
        changed.notify_all();
      }
    } catch (...) {
      std::lock_guard lock(m);
      if (!worker_fault) worker_fault = std::current_exception();
      stop = true;
      changed.notify_all();
    }
  };

  // As many workers as the system grants; a refused thread is no failure.
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers));
  for (int id = 0; id < workers; ++id) {
    try {
      pool.emplace_back(worker, id);
    } catch (const std::system_error&) {
      break;
    }
  }

  if (pool.empty()) {  // the calling thread does the work itself, in output 0
    for (std::int64_t c = 0; c < nchunks; ++c) {
      output_of[static_cast<std::size_t>(c % ring)] = 0;
      compute(c, outputs[0], works[0]);
      write_chunk(c);
    }
    return;
  }

  auto finish = [&] {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
  };
  try {
    std::unique_lock lock(m);
    changed.wait(lock, [&] { return written == nchunks || stop; });
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (write_fault) std::rethrow_exception(write_fault);
  // A worker failed outside its chunks: the chunks ready before the first
  // one missing still go out, in order, then that failure.
  for (; written < nchunks; ++written) {
    if (!ready[static_cast<std::size_t>(written % ring)]) std::rethrow_exception(worker_fault);
    write_chunk(written);
  }
}

}  // namespace dk
