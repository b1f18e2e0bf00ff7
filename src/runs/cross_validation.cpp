#include "runs/cross_validation.h"

#include "deck/echo.h"
#include "report/layouts.h"
#include "runs/report_writer.h"

namespace dk {
namespace {

// Each datum's line; its results into the table.
class CvReport final : public ReportWriter {
 public:
  CvReport(RunContext& ctx, const Targets& targets, const DataSet& data, JackknifeTable& table)
      : ReportWriter(ctx, targets), data_(data), table_(table) {}

 private:
  void format(const PointResult& r, PointOutput& out) override {
    const auto i = static_cast<std::int32_t>(r.point + 1);
    const JackknifeTerms t = jackknife_terms(data_.value(i), r.estimate);
    table_.record(i, t, r.estimate);
    Report report = out.report();
    write_cv_line(report, i, r.target.y, r.target.x, data_.value(i), r.estimate.ESTIMATE,
                  t.ERROR, t.JNIFE, r.estimate.variance);
  }

  const DataSet& data_;
  JackknifeTable& table_;
};

}  // namespace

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
  const Targets targets = Targets::data(b.data);
  {
    CvReport report(ctx, targets, b.data, t);
    run_points(KrigingInputs{b.data, b.vg, b.drift_scale, sp}, ctx.engine, targets, report);
  }
  const CvSummary s = summarize(t, b.data.NDATA);
  write_cv_summary(ctx.report, s.ME, s.MSE, s.MV, s.VE, s.MJ, s.VJ);
}

}  // namespace dk
