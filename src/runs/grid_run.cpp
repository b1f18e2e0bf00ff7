#include "runs/grid_run.h"

#include <algorithm>

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/point_loop.h"

namespace dk {
namespace {

// One node: its line and GRID.OUT record (or warning) into `out`. y comes
// before x, as once per row before its columns: the same value, and the
// same failure if it overflows.
void grid_node(const GridGeometry& geo, std::int32_t ROW, std::int32_t COL,
               PointKriging& kriging, PointOutput& out) {
  const float YNODE = geo.ynode(ROW);
  const Point target{geo.xnode(COL), YNODE};
  Estimate e;
  switch (kriging.estimate(target, kNoExclusion, e)) {
    case PointOutcome::TooFewNeighbours:
      return;
    case PointOutcome::Singular:
      out.warn(singular_warning(
          "grid node row " + std::to_string(ROW) + ", column " + std::to_string(COL), target,
          "node"));
      out.end_point();
      return;
    case PointOutcome::Estimated:
      break;
  }
  // Each value's digits once, for both its line and its record.
  const PrintedFloat y = YNODE, x = target.x, estimate = e.ESTIMATE, variance = e.variance;
  Report report = out.report();
  write_grid_line(report, ROW, COL, y, x, estimate, variance);
  append_grid_record(out.grid(), ROW, COL, y, x, estimate, variance);
  out.end_point();
}

}  // namespace

void grid_run(RunContext& ctx) {
  SharedBlocks& b = ctx.blocks;
  ctx.grid.open();  // before anything more of the deck is read
  SearchParams sp;
  read_run_parameters(ctx, sp);
  GridRecord rec;
  read_grid_record(ctx.deck, rec);
  read_data(ctx.deck, b.holder, b.data, b.maxima);
  echo(ctx.report, b.data, sp, b.vg_as_read, b.maxima);
  // The echo shows the data's maxima, but the drift of a grid is scaled by
  // the grid's upper right corner.
  b.drift_scale = Extent{rec.XRIGHT, rec.YTOP};
  b.vg = angle_setup(b.vg_as_read);
  write_grid_heading(ctx.report);

  const GridGeometry geo(rec);
  if (rec.NCOL < 1) {
    // Rows without columns still compute their y, which may overflow. y is
    // monotone in the row number, so if any row's overflows, the first's or
    // the last's does, with the same report.
    if (rec.NROW >= 1) {
      geo.ynode(1);
      geo.ynode(rec.NROW);
    }
    return;
  }
  // Node k is row k / NCOL + 1, column k % NCOL + 1: rows from the top,
  // columns from the left. 64 bits: NROW and NCOL may be the largest 32-bit
  // value.
  const std::int64_t NCOL = rec.NCOL;
  const std::int64_t nodes = std::max<std::int64_t>(rec.NROW, 0) * NCOL;
  run_points(ctx, sp, nodes, [&](std::int64_t k, PointKriging& kriging, PointOutput& out) {
    grid_node(geo, static_cast<std::int32_t>(k / NCOL + 1), static_cast<std::int32_t>(k % NCOL + 1),
              kriging, out);
  });
}

}  // namespace dk
