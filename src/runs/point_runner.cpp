/*
 * Sends the targets through run_points into a ReportWriter; the table is ignored, as CvPointLayout
 * records through its own reference.
 */
#include "runs/point_runner.h"

#include "runs/point_loop.h"
#include "runs/report_writer.h"

namespace dk {

void LocalPointRunner::run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                           const PointLayout& format, JackknifeTable*) {
  ReportWriter report(ctx, format, targets.count());
  run_points(in, ctx.engine, targets, report);
}

}  // namespace dk
