// One target point: neighbour search, kriging system, estimate and variance.
// Both runs go through here for every datum or grid node.
#pragma once

#include <cstdint>
#include <string>

#include "kriging/ksys.h"
#include "model/data_index.h"
#include "model/search.h"
#include "model/dataset.h"
#include "model/variogram.h"
#include "runs/worker_storage.h"

namespace dk {

enum class PointOutcome {
  TooFewNeighbours,  // NFOUND <= NMIN: skipped without a message
  Singular,          // the system has no unique solution: skipped, warned
  Estimated,
};

// What every point of a run is estimated from.
struct KrigingInputs {
  const DataSet& data;
  const Variogram& vg;  // set up by angle_setup: ANGLE in radians
  Extent drift_scale;   // what the drift terms divide by
  SearchParams sp;
};

// `index` null: the full scan.
PointOutcome estimate_point(const KrigingInputs& in, const DataIndex* index, Point target,
                            std::int32_t excluded, WorkerStorage& work, Estimate& result);

// The shortest text that reads back as the same float, for messages.
std::string float_text(float v);

// The standard-error line for a point whose system is singular: `where`
// names the point ("datum 4"), `what` its kind ("datum").
std::string singular_warning(const std::string& where, Point p, const char* what);

}  // namespace dk
