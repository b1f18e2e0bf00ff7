#include "runs/cross_validation.h"

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/point_loop.h"

namespace dk {
namespace {

// Datum i estimated from the others: its results into the table, its line
// (or warning) into `out`.
void cv_point(const DataSet& data, std::int32_t i, PointKriging& kriging, JackknifeTable& t,
              PointOutput& out) {
  const Point target = data.point(i);
  Estimate e;
  switch (kriging.estimate(target, i, e)) {
    case PointOutcome::TooFewNeighbours:
      return;
    case PointOutcome::Singular:
      out.warn(singular_warning("datum " + std::to_string(i), target, "datum"));
      out.end_point();
      return;
    case PointOutcome::Estimated:
      break;
  }
  const std::size_t k = static_cast<std::size_t>(i - 1);
  // JNIFE uses the unrounded difference over the stored variance.
  const ext diff = static_cast<ext>(data.value(i)) - e.ESTIMATE;
  const float error = store(diff);
  const float jnife = store(divide(diff * diff, e.variance));
  t.ERROR[k] = error;
  t.VAR[k] = e.variance;
  t.JNIFE[k] = jnife;
  Report report = out.report();
  write_cv_line(report, i, target.y, target.x, data.value(i), e.ESTIMATE, error, jnife,
                e.variance);
  out.end_point();
}

}  // namespace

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
  read_data(ctx.deck, b.holder, b.data, b.maxima);
  echo(ctx.report, b.data, sp, b.vg_as_read, b.maxima);
  b.drift_scale = Extent{b.maxima.XMAX, b.maxima.YMAX};
  b.vg = angle_setup(b.vg_as_read);
  write_cv_header(ctx.report);

  JackknifeTable t(b.data.NDATA);
  const std::int32_t n = b.data.NDATA;
  // Point k is datum k + 1; each writes only its own slots of the table.
  run_points(ctx, sp, n, [&](std::int64_t k, PointKriging& kriging, PointOutput& out) {
    cv_point(b.data, static_cast<std::int32_t>(k + 1), kriging, t, out);
  });

  const CvSummary s = summarize(t, n);
  write_cv_summary(ctx.report, s.ME, s.MSE, s.MV, s.VE, s.MJ, s.VJ);
}

}  // namespace dk
