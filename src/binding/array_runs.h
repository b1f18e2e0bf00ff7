// A grid estimation or a cross-validation run for a binding, into arrays
// the host owns: the steps before the points as the program takes them (the
// angle set-up, the grid's corner, rows without columns), the points by the
// point loop on a thread of its own while `poll` runs on the calling thread
// (binding/polled_run.h), and the cross-validation's summary. A failure is
// handed back, not thrown: the arrays then hold the points before it as
// they would be without it and NaN from it on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "binding/array_consumer.h"
#include "deck/readers.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "runs/engine_settings.h"
#include "runs/jackknife.h"

namespace dk::binding {

// Called every 50 ms on the calling thread with the points delivered so far
// and the run's count of points; true stops the run at its next chunk.
using Poll = std::function<bool(std::int64_t done, std::int64_t total)>;

struct ArrayRun {
  std::vector<std::string> warnings;  // one per singular point, in point order
  std::optional<CvSummary> summary;   // a cross-validation that ran to its end
  std::optional<RunFailure> failure;
  bool reached_points = false;  // false: the failure came before the points
  bool interrupted = false;     // `poll` stopped the run
};

// Grid nodes, row by row from the top: element k of the arrays (NROW x NCOL,
// already NaN) for point k; `estimate` and `variance` only.
ArrayRun run_grid_arrays(const DataSet& data, const VariogramRecord& vg, const GridRecord& grid,
                         const SearchParams& sp, const EngineSettings& engine,
                         const PointArrays& out, const Poll& poll);

// The data, each estimated without itself: element i for datum i + 1 (all
// four arrays, already NaN).
ArrayRun run_cv_arrays(const DataSet& data, const VariogramRecord& vg, const SearchParams& sp,
                       const EngineSettings& engine, const PointArrays& out, const Poll& poll);

}  // namespace dk::binding
