// Where a run's points go once its deck is read and its heading written:
// estimated on this process's threads and written by the ReportWriter (the
// program), or shared out among processes that estimate them and one that
// writes them.
#pragma once

#include "report/grid_file.h"
#include "runs/jackknife.h"
#include "runs/point_estimate.h"
#include "runs/point_layout.h"
#include "runs/run_context.h"
#include "runs/targets.h"

namespace dk {

class PointRunner {
 public:
  virtual ~PointRunner() = default;
  // Creates GRID.OUT, in the process that writes it.
  virtual void open_grid(GridFile& grid) { grid.open(); }
  // The points of `targets`, each laid out by `format`; a cross-validation's
  // terms into `table` (null for a grid).
  virtual void run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
                   const PointLayout& format, JackknifeTable* table) = 0;
};

// The program's own: run_points with the ReportWriter.
class LocalPointRunner final : public PointRunner {
 public:
  void run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
           const PointLayout& format, JackknifeTable* table) override;
};

}  // namespace dk
