#include "runs/grid_run.h"

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/drift_scale.h"
#include "runs/point_layout.h"

namespace dk {

void grid_run(RunContext& ctx, PointRunner& runner, const SearchParams& sp, const GridRecord& rec) {
  SharedState& b = ctx.shared;
  echo(ctx.report, b.data, sp, b.vg_as_read, b.maxima);
  b.drift_scale = grid_drift_scale(rec);
  b.vg = angle_setup(b.vg_as_read);
  write_grid_heading(ctx.report);

  const Targets targets = Targets::grid(rec);
  if (rec.NCOL < 1) {
    rows_without_columns(targets, rec);
    return;
  }
  const GridPointLayout format(targets);
  runner.run(ctx, KrigingInputs{b.data, b.vg, b.drift_scale, sp}, targets, format, nullptr);
}

void grid_run(RunContext& ctx, const SearchParams& sp, const GridRecord& rec) {
  LocalPointRunner local;
  grid_run(ctx, local, sp, rec);
}

void rows_without_columns(const Targets& targets, const GridRecord& rec) {
  // y is monotone in the row number, so if any row's overflows, the first's
  // or the last's does, with the same report.
  if (rec.NCOL < 1 && rec.NROW >= 1) {
    targets.geometry().ynode(1);
    targets.geometry().ynode(rec.NROW);
  }
}

}  // namespace dk
