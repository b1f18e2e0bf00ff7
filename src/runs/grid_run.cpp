#include "runs/grid_run.h"

#include "driver/echo.h"
#include "report/layouts.h"
#include "runs/point_estimate.h"

namespace dk {

void grid_run(RunContext& ctx) {
  SharedBlocks& b = ctx.blocks;
  ctx.grid.open();  // before anything more of the deck is read
  SearchParams sp;
  read_run_parameters(ctx, sp);
  GridRecord g;
  ctx.deck.read({&g.NROW, &g.NCOL, &g.YTOP, &g.XRIGHT, &g.DY, &g.DX});
  b.data.NDATA = 0;
  read_data(ctx.deck, b.holder, b.data, b.extent);
  echo(ctx.report, b.data, sp, b.vg, b.extent);
  // From here the drift is scaled by the grid's upper right corner.
  b.extent.XMAX = g.XRIGHT;
  b.extent.YMAX = g.YTOP;
  angle_setup(b.vg);
  write_grid_heading(ctx.report);

  const GridGeometry geo(g);
  PointWork work;
  // 64-bit counters: NROW and NCOL may be the largest 32-bit value.
  for (std::int64_t r = 1; r <= g.NROW; ++r) {
    const auto ROW = static_cast<std::int32_t>(r);
    const float YNODE = geo.ynode(ROW);
    for (std::int64_t c = 1; c <= g.NCOL; ++c) {
      const auto COL = static_cast<std::int32_t>(c);
      const Point target{geo.xnode(COL), YNODE};
      Estimate e;
      switch (estimate_point(b, sp, target, kNoExclusion, work, e)) {
        case PointOutcome::TooFewNeighbours:
          continue;
        case PointOutcome::Singular:
          ctx.warnings.write("warning: kriging system singular at grid node row " +
                             std::to_string(ROW) + ", column " + std::to_string(COL) +
                             " (x = " + float_text(target.x) + ", y = " +
                             float_text(target.y) + "); node not estimated\r\n");
          continue;
        case PointOutcome::Estimated:
          break;
      }
      write_grid_line(ctx.report, ROW, COL, YNODE, target.x, e.ESTIMATE, e.variance);
      ctx.grid.write_record(ROW, COL, YNODE, target.x, e.ESTIMATE, e.variance);
    }
  }
}

}  // namespace dk
