#include "runs/cross_validation.h"

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/ordered_chunks.h"
#include "runs/point_estimate.h"
#include "runs/point_text.h"

namespace dk {
namespace {

constexpr std::int32_t kChunk = 128;  // data per chunk of the parallel loop

// Datum i estimated from the others: its results into the table, its line
// (or warning) into `out`. A failure leaves nothing of datum i in `out`.
void cv_point(const SharedBlocks& b, const SearchParams& sp, const DataIndex* index,
              std::int32_t i, PointWork& work, JackknifeTable& t, PointText& out) {
  const Point target = b.data.point(i);
  Estimate e;
  switch (estimate_point(b, sp, index, target, i, work, e)) {
    case PointOutcome::TooFewNeighbours:
      return;
    case PointOutcome::Singular:
      out.warnings += singular_warning("datum " + std::to_string(i), target, "datum");
      out.end_point();
      return;
    case PointOutcome::Estimated:
      break;
  }
  const std::size_t k = static_cast<std::size_t>(i - 1);
  // JNIFE uses the unrounded difference over the stored variance.
  const ext diff = static_cast<ext>(b.data.value(i)) - e.ESTIMATE;
  const float error = store(diff);
  const float jnife = store(divide(diff * diff, e.variance));
  t.ERROR[k] = error;
  t.VAR[k] = e.variance;
  t.JNIFE[k] = jnife;
  write_cv_line(out.reporter, i, target.y, target.x, b.data.value(i), e.ESTIMATE, error,
                jnife, e.variance);
  out.end_point();
}

// Data first..last (inclusive) into `out`, stopping at a failure.
void cv_points(const SharedBlocks& b, const SearchParams& sp, const DataIndex* index,
               std::int32_t first, std::int32_t last, PointWork& work, JackknifeTable& t,
               PointText& out) {
  out.clear();
  try {
    for (std::int32_t i = first; i <= last; ++i) cv_point(b, sp, index, i, work, t, out);
  } catch (const RunFailure& f) {
    out.failure = f;
  } catch (...) {
    out.fault = std::current_exception();
  }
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
  b.data.NDATA = 0;
  read_data(ctx.deck, b.holder, b.data, b.extent);
  echo(ctx.report, b.data, sp, b.vg, b.extent);
  angle_setup(b.vg);
  write_cv_header(ctx.report);

  JackknifeTable t(b.data.NDATA);
  const std::int32_t n = b.data.NDATA;
  if (ctx.engine.plain) {
    PointWork work;
    work.use_reference_kernels();
    PointText text;
    for (std::int32_t i = 1; i <= n; ++i) {
      cv_points(b, sp, nullptr, i, i, work, t, text);
      write_out(text, ctx);
    }
  } else {
    const DataIndex index(b.data, b.vg, sp.RADIUS);
    const int threads = ctx.engine.thread_count();
    std::vector<PointWork> works(static_cast<std::size_t>(threads));
    const std::int64_t nchunks = (std::int64_t{n} + kChunk - 1) / kChunk;
    run_ordered<PointText>(
        nchunks, threads,
        [&](std::int64_t chunk, PointText& text, int worker) {
          const auto first = static_cast<std::int32_t>(chunk * kChunk + 1);
          const auto last = static_cast<std::int32_t>(std::min<std::int64_t>(n, (chunk + 1) * kChunk));
          cv_points(b, sp, &index, first, last, works[static_cast<std::size_t>(worker)], t, text);
        },
        [&](PointText& text) {
          write_out(text, ctx);
          return true;
        });
  }

  const CvSummary s = summarize(t, n);
  write_cv_summary(ctx.report, s.ME, s.MSE, s.MV, s.VE, s.MJ, s.VJ);
}

}  // namespace dk
