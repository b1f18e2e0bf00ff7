/*
 * Runs a cross-validation from echo to summary: the runner estimates with the data as targets, the
 * table collects their errors, and the summary is computed from it.
 */
#include "runs/cross_validation.h"

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/drift_scale.h"
#include "runs/point_layout.h"

namespace dk {

void cross_validation_run(RunContext& ctx, PointRunner& runner, const SearchParams& sp) {
  SharedState& b = ctx.shared;
  echo(ctx.report, b.data, sp, b.vg_as_read, b.maxima);
  b.drift_scale = cv_drift_scale(b.maxima);
  b.vg = angle_setup(b.vg_as_read);
  write_cv_header(ctx.report);

  JackknifeTable t(b.data.NDATA);
  const Targets targets = Targets::data(b.data);
  {
    const CvPointLayout format(targets, b.data, t);
    // The inputs take the drift scale and angle_setup's result from the shared state, so both are
    // set above.
    runner.run(ctx, KrigingInputs{b.data, b.vg, b.drift_scale, sp}, targets, format, &t);
  }
  const CvSummary s = summarize(t, b.data.NDATA);
  write_cv_summary(ctx.report, s.ME, s.MSE, s.MV, s.VE, s.MJ, s.VJ);
}

void cross_validation_run(RunContext& ctx, const SearchParams& sp) {
  LocalPointRunner local;
  cross_validation_run(ctx, local, sp);
}

}  // namespace dk
