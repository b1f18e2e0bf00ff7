/*
 * Runs the set-up steps on the calling thread, then hands a consumer and the kriging inputs to one
 * shared helper that runs the points under polling. A RunFailure at any stage is put into the
 * returned ArrayRun, whose reached_points tells a set-up failure from a later one.
 * Cross-validation adds a summary from the table its consumer filled.
 */
#include "binding/array_runs.h"

#include "binding/polled_run.h"
#include "runs/drift_scale.h"
#include "runs/grid_run.h"
#include "runs/point_estimate.h"
#include "runs/point_loop.h"
#include "runs/targets.h"

namespace dk::binding {

namespace {

void run_points_polled(const KrigingInputs& in, const EngineSettings& engine,
                       const Targets& targets, ArrayConsumer& consumer, const Poll& poll,
                       ArrayRun& out) {
  // Set before the run so that a failure inside it still counts as one among the points.
  out.reached_points = true;
  try {
    out.interrupted = run_polled(
                          [&](const std::atomic<bool>* stop) {
                            return run_points(in, engine, targets, consumer, stop);
                          },
                          [&] { return poll(consumer.delivered(), targets.count()); })
                          .interrupted;
  } catch (const RunFailure& f) {
    // The run's threads have ended by the time run_polled throws, so nothing else writes to the
    // arrays during the reset.
    consumer.clear_undelivered(targets.count());
    out.failure = f;
  }
  out.warnings = std::move(consumer.warnings);
}

}  // namespace

ArrayRun run_grid_arrays(const DataSet& data, const VariogramRecord& vgr, const GridRecord& rec,
                         const SearchParams& sp, const EngineSettings& engine,
                         const PointArrays& arrays, const Poll& poll) {
  ArrayRun out;
  // Before the points, as in the program: the angle set-up, the grid's
  // corner and, for rows without columns, their y.
  Variogram vg;
  // A placeholder, replaced by the grid's targets inside the try. The consumer below keeps a
  // reference to it, so it is built only after that.
  Targets targets = Targets::data(data);
  try {
    vg = angle_setup(vgr);
    targets = Targets::grid(rec);
    rows_without_columns(targets, rec);
  } catch (const RunFailure& f) {
    out.failure = f;
    return out;
  }
  ArrayConsumer consumer(targets, arrays);
  const KrigingInputs in{data, vg, grid_drift_scale(rec), sp};
  run_points_polled(in, engine, targets, consumer, poll, out);
  return out;
}

ArrayRun run_cv_arrays(const DataSet& data, const VariogramRecord& vgr, const SearchParams& sp,
                       const EngineSettings& engine, const PointArrays& arrays, const Poll& poll) {
  ArrayRun out;
  Variogram vg;
  try {
    vg = angle_setup(vgr);
  } catch (const RunFailure& f) {
    out.failure = f;
    return out;
  }
  const Targets targets = Targets::data(data);
  JackknifeTable table(data.NDATA);
  ArrayConsumer consumer(targets, arrays, data, table);
  const KrigingInputs in{data, vg, cv_drift_scale(data), sp};
  run_points_polled(in, engine, targets, consumer, poll, out);
  // A run cut short leaves the table incomplete, so no summary is made from it.
  if (out.failure || out.interrupted) return out;
  try {
    out.summary = summarize(table, data.NDATA);
  } catch (const RunFailure& f) {
    out.failure = f;
  }
  return out;
}

}  // namespace dk::binding
