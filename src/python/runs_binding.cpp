/*
 * Runs kriging and cross-validation on numpy arrays for Python. Each run converts its arguments
 * before it allocates output, then has the engine fill NaN arrays through raw pointers, with
 * run_interruptibly between the engine's polling and the progress callable. The result object is
 * built before the failure is looked at, so a run that stopped after reaching its points can still
 * hand over what it had. A separate entry computes the summary statistics from columns the caller
 * already holds.
 */
#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "binding/array_runs.h"
#include "python/bindings.h"
#include "python/conversions.h"
#include "python/failures.h"
#include "python/interruptible.h"
#include "python/placed_grid.h"
#include "python/result_types.h"
#include "runs/jackknife.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// NaN marks a point the run has not written, so a run that stops early leaves the rest of its
// arrays recognisable. A shape with a zero in it gives an empty array.
py::array_t<float> nan_array(std::vector<py::ssize_t> shape) {
  py::array_t<float> a(shape);
  float* p = a.mutable_data();
  for (py::ssize_t i = 0; i < a.size(); ++i) p[i] = std::numeric_limits<float>::quiet_NaN();
  return a;
}

EngineSettings engine_of(const py::object& threads, bool plain) {
  EngineSettings e;
  e.plain = plain;
  e.threads = to_threads(threads);
  return e;
}

// Shared by cross_validate and cv_summary, so both give the same keys.
py::dict summary_dict(const CvSummary& s) {
  return py::dict("mean_error"_a = s.ME, "mean_squared_error"_a = s.MSE, "mean_variance"_a = s.MV,
                  "error_variance"_a = s.VE, "jackknife_mean"_a = s.MJ,
                  "jackknife_variance"_a = s.VJ);
}

// The progress callable (None or one taking the points done and of all) as
// run_interruptibly takes it.
std::function<void(std::int64_t, std::int64_t)> progress_of(const py::object& progress) {
  if (progress.is_none()) return {};
  // Holds the caller's object by reference: it must outlive the run, as the binding's own
  // parameter does. Copying the function then touches no Python reference count.
  return [&progress](std::int64_t done, std::int64_t total) { progress(done, total); };
}

py::list warning_list(const std::vector<std::string>& w) {
  py::list l;
  for (const std::string& s : w) l.append(py::str(s));
  return l;
}

py::object krige_grid(py::handle x, py::handle y, py::handle values, const VariogramRecord& vgr,
                      const PlacedGrid& rec, std::int64_t drift, std::int64_t nclose, double radius,
                      const py::object& threads, bool plain, const py::object& progress) {
  const DataSet data = to_data(x, y, values);
  const SearchParams sp = to_search(nclose, radius, drift);
  const EngineSettings engine = engine_of(threads, plain);
  // A negative count becomes 0 for the array's shape only; rec goes to the run unchanged.
  const py::ssize_t nrow = std::max<std::int32_t>(rec.NROW, 0);
  const py::ssize_t ncol = std::max<std::int32_t>(rec.NCOL, 0);
  // Keeps nrow * ncol * 4 bytes within ssize_t, by division so that the test itself cannot
  // overflow; ncol > 0 guards that division. With a 64-bit ssize_t, 2147483647 columns allow at
  // most 1073741824 rows.
  if (ncol > 0 && nrow > std::numeric_limits<py::ssize_t>::max() / 4 / ncol)
    throw py::value_error("grid has " + std::to_string(nrow) + " x " + std::to_string(ncol) +
                          " nodes, too many for an array");
  py::array_t<float> est = nan_array({nrow, ncol}), var = nan_array({nrow, ncol});
  // Raw pointers into est and var, which must stay alive until the run has returned.
  const binding::PointArrays arrays{est.mutable_data(), var.mutable_data()};
  const binding::ArrayRun run = run_interruptibly(
      [&](const binding::Poll& poll) {
        return binding::run_grid_arrays(data, vgr, rec, sp, engine, arrays, poll);
      },
      progress_of(progress));
  // The Grid given (found again from its record), not a copy.
  const py::object grid = py::cast(&rec, py::return_value_policy::reference);
  const py::object result = to_python(GridResult{grid, est, var, warning_list(run.warnings)});
  // A failure before the points were reached carries None instead of the arrays.
  if (run.failure)
    raise_failure(*run.failure, run.reached_points ? result : py::object(py::none()));
  return result;
}

py::object cross_validate(py::handle x, py::handle y, py::handle values, const VariogramRecord& vgr,
                          std::int64_t drift, std::int64_t nclose, double radius,
                          const py::object& threads, bool plain, const py::object& progress) {
  const DataSet data = to_data(x, y, values);
  const SearchParams sp = to_search(nclose, radius, drift);
  const EngineSettings engine = engine_of(threads, plain);
  const py::ssize_t n = data.NDATA;
  py::array_t<float> est = nan_array({n}), var = nan_array({n}), err = nan_array({n}),
                     jn = nan_array({n});
  // The order here is estimate, variance, error, jackknife, while CrossValidation below takes
  // estimate, error, jackknife, variance. The members share a type, so a swap would compile
  // unnoticed.
  const binding::PointArrays arrays{est.mutable_data(), var.mutable_data(), err.mutable_data(),
                                    jn.mutable_data()};
  const binding::ArrayRun run = run_interruptibly(
      [&](const binding::Poll& poll) {
        return binding::run_cv_arrays(data, vgr, sp, engine, arrays, poll);
      },
      progress_of(progress));
  // Stays None when the run gives no summary.
  py::object summary = py::none();
  if (run.summary) summary = summary_dict(*run.summary);
  const py::object result =
      to_python(CrossValidation{est, err, jn, var, summary, warning_list(run.warnings)});
  if (run.failure)
    raise_failure(*run.failure, run.reached_points ? result : py::object(py::none()));
  return result;
}

// The six statistics over given per-datum terms, by the program's
// arithmetic: for a summary over some of the data (those estimated).
py::dict cv_summary(py::handle error, py::handle variance, py::handle jackknife) {
  JackknifeTable table(0);
  table.ERROR = to_floats("error", error);
  table.VAR = to_floats("variance", variance);
  table.JNIFE = to_floats("jackknife", jackknife);
  // summarize gets a single count for the three columns, so their lengths must agree first.
  if (table.VAR.size() != table.ERROR.size() || table.JNIFE.size() != table.ERROR.size())
    throw py::value_error("error, variance and jackknife must have one length");
  const std::int32_t n = to_int32("len(error)", static_cast<std::int64_t>(table.ERROR.size()));
  try {
    return summary_dict(summarize(table, n));
  } catch (const RunFailure& f) {
    // Must not return: no value follows it for the caller.
    raise_failure(f, py::none());
  }
}

}  // namespace

// Only progress has a default; the Python side has to pass the other arguments itself.
void bind_runs(py::module_& m) {
  m.def("krige_grid", &krige_grid, "x"_a, "y"_a, "values"_a, "variogram"_a, "grid"_a, "drift"_a,
        "nclose"_a, "radius"_a, "threads"_a, "plain"_a, "progress"_a = py::none());
  m.def("cross_validate", &cross_validate, "x"_a, "y"_a, "values"_a, "variogram"_a, "drift"_a,
        "nclose"_a, "radius"_a, "threads"_a, "plain"_a, "progress"_a = py::none());
  m.def("cv_summary", &cv_summary, "error"_a, "variance"_a, "jackknife"_a);
  m.def("usable_cpus", &usable_cpus);
}

}  // namespace dk::python
