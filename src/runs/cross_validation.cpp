#include "runs/cross_validation.h"

#include "driver/echo.h"
#include "report/layouts.h"
#include "runs/point_estimate.h"

namespace dk {

CvSummary summarize(const JackknifeTable& t, std::int32_t NDATA) {
  float SE = 0, SE2 = 0, SV = 0, SJ = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(NDATA); ++k) {
    const ext e = t.ERROR[k];
    SE = store(SE + e);
    SE2 = store(SE2 + e * e);
    SV = store(SV + static_cast<ext>(t.VAR[k]));
    SJ = store(SJ + static_cast<ext>(t.JNIFE[k]));
  }
  CvSummary s;
  const ext n = NDATA;
  s.ME = store(divide(SE, n));
  s.MSE = store(divide(SE2, n));
  s.MV = store(divide(SV, n));
  s.MJ = store(divide(SJ, n));
  float DE = 0, DJ = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(NDATA); ++k) {
    const ext de = static_cast<ext>(t.ERROR[k]) - s.ME;
    DE = store(DE + de * de);
    const ext dj = static_cast<ext>(t.JNIFE[k]) - s.MJ;
    DJ = store(DJ + dj * dj);
  }
  const ext n1 = static_cast<ext>(NDATA) - 1;
  s.VE = store(divide(DE, n1));
  s.VJ = store(divide(DJ, n1));
  return s;
}

void cross_validation_run(RunContext& ctx) {
  SharedBlocks& b = ctx.blocks;
  SearchParams sp;
  read_run_parameters(ctx, sp);
  b.data.NDATA = 0;
  read_data(ctx.deck, b.holder, b.data, b.extent);
  echo(ctx.report, b.data, sp, b.vg, b.extent);
  angle_setup(b.vg);
  write_cv_header(ctx.report);

  JackknifeTable t(b.data.NDATA);
  PointWork work;
  for (std::int32_t i = 1; i <= b.data.NDATA; ++i) {
    const Point target = b.data.point(i);
    Estimate e;
    switch (estimate_point(b, sp, target, i, work, e)) {
      case PointOutcome::TooFewNeighbours:
        continue;
      case PointOutcome::Singular:
        ctx.warnings.write("warning: kriging system singular at datum " +
                           std::to_string(i) + " (x = " + float_text(target.x) +
                           ", y = " + float_text(target.y) +
                           "); datum not estimated\r\n");
        continue;
      case PointOutcome::Estimated:
        break;
    }
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // JNIFE uses the unrounded difference over the stored variance.
    const ext diff = static_cast<ext>(b.data.value(i)) - e.ESTIMATE;
    t.ERROR[k] = store(diff);
    t.VAR[k] = e.variance;
    t.JNIFE[k] = store(divide(diff * diff, t.VAR[k]));
    write_cv_line(ctx.report, i, target.y, target.x, b.data.value(i), e.ESTIMATE,
                  t.ERROR[k], t.JNIFE[k], t.VAR[k]);
  }

  const CvSummary s = summarize(t, b.data.NDATA);
  write_cv_summary(ctx.report, s.ME, s.MSE, s.MV, s.VE, s.MJ, s.VJ);
}

}  // namespace dk
