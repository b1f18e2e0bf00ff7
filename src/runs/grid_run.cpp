#include "runs/grid_run.h"

#include <algorithm>

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/ordered_chunks.h"
#include "runs/point_estimate.h"
#include "runs/point_text.h"

namespace dk {
namespace {

constexpr std::int64_t kChunk = 1024;  // nodes per chunk of the parallel loop

struct GridSetup {
  const SharedBlocks& b;
  const SearchParams& sp;
  const GridGeometry& geo;
  const DataIndex* index;
};

// One node: its line and GRID.OUT record (or warning) into `out`. A failure
// leaves nothing of the node in `out`.
void grid_node(const GridSetup& g, std::int32_t ROW, std::int32_t COL, float YNODE,
               PointWork& work, PointText& out) {
  const Point target{g.geo.xnode(COL), YNODE};
  Estimate e;
  switch (estimate_point(g.b, g.sp, g.index, target, kNoExclusion, work, e)) {
    case PointOutcome::TooFewNeighbours:
      return;
    case PointOutcome::Singular:
      out.warnings += singular_warning("grid node row " + std::to_string(ROW) + ", column " +
                                           std::to_string(COL),
                                       target, "node");
      out.end_point();
      return;
    case PointOutcome::Estimated:
      break;
  }
  write_grid_line(out.reporter, ROW, COL, YNODE, target.x, e.ESTIMATE, e.variance);
  append_grid_record(out.grid, ROW, COL, YNODE, target.x, e.ESTIMATE, e.variance);
  out.end_point();
}

// Nodes first..last (0-based, row by row) into `out`, stopping at a failure.
void grid_nodes(const GridSetup& g, std::int32_t NCOL, std::int64_t first, std::int64_t last,
                PointWork& work, PointText& out) {
  out.clear();
  try {
    std::int64_t row = -1;
    float YNODE = 0.0f;
    for (std::int64_t node = first; node <= last; ++node) {
      if (node / NCOL != row) {  // y once per row, before its columns
        row = node / NCOL;
        YNODE = g.geo.ynode(static_cast<std::int32_t>(row + 1));
      }
      grid_node(g, static_cast<std::int32_t>(row + 1),
                static_cast<std::int32_t>(node % NCOL + 1), YNODE, work, out);
    }
  } catch (const RunFailure& f) {
    out.failure = f;
  } catch (...) {
    out.fault = std::current_exception();
  }
}

// One node after the other, with the full scan: the reference.
void plain_grid(RunContext& ctx, const GridRecord& rec, const GridSetup& g, bool reference) {
  PointWork work;
  if (reference) work.use_reference_kernels();
  PointText text;
  // 64-bit counters: NROW and NCOL may be the largest 32-bit value.
  for (std::int64_t r = 1; r <= rec.NROW; ++r) {
    const auto ROW = static_cast<std::int32_t>(r);
    const float YNODE = g.geo.ynode(ROW);
    for (std::int64_t c = 1; c <= rec.NCOL; ++c) {
      text.clear();
      try {
        grid_node(g, ROW, static_cast<std::int32_t>(c), YNODE, work, text);
      } catch (const RunFailure& f) {
        text.failure = f;
      }
      write_out(text, ctx);
    }
  }
}

}  // namespace

void grid_run(RunContext& ctx) {
  SharedBlocks& b = ctx.blocks;
  ctx.grid.open();  // before anything more of the deck is read
  SearchParams sp;
  read_run_parameters(ctx, sp);
  GridRecord rec;
  read_grid_record(ctx.deck, rec);
  b.data.NDATA = 0;
  read_data(ctx.deck, b.holder, b.data, b.extent);
  echo(ctx.report, b.data, sp, b.vg, b.extent);
  // From here the drift is scaled by the grid's upper right corner.
  b.extent.XMAX = rec.XRIGHT;
  b.extent.YMAX = rec.YTOP;
  angle_setup(b.vg);
  write_grid_heading(ctx.report);

  if (ctx.engine.max_points > 0 &&
      std::max<std::int64_t>(rec.NROW, 0) * std::max<std::int64_t>(rec.NCOL, 1) >
          ctx.engine.max_points)
    throw PointBudgetExceeded{};
  const GridGeometry geo(rec);
  // Rows without columns still compute their y (which may overflow), so they
  // take the plain loop; it has nothing else to do for them.
  if (ctx.engine.plain || rec.NROW < 1 || rec.NCOL < 1) {
    plain_grid(ctx, rec, GridSetup{b, sp, geo, nullptr}, ctx.engine.plain);
    return;
  }
  const DataIndex index(b.data, b.vg, sp.RADIUS);
  const GridSetup g{b, sp, geo, &index};
  const int threads = ctx.engine.thread_count();
  std::vector<PointWork> works(static_cast<std::size_t>(threads));
  const std::int64_t nodes = std::int64_t{rec.NROW} * rec.NCOL;
  run_ordered<PointText>(
      (nodes + kChunk - 1) / kChunk, threads,
      [&](std::int64_t chunk, PointText& text, int worker) {
        grid_nodes(g, rec.NCOL, chunk * kChunk, std::min(nodes, (chunk + 1) * kChunk) - 1,
                   works[static_cast<std::size_t>(worker)], text);
      },
      [&](PointText& text) {
        write_out(text, ctx);
        return true;
      });
}

}  // namespace dk
