#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "deck/readers.h"
#include "model/variogram.h"
#include "python/array_consumer.h"
#include "python/bindings.h"
#include "python/conversions.h"
#include "python/failures.h"
#include "python/interruptible.h"
#include "runs/grid_run.h"
#include "runs/jackknife.h"
#include "runs/point_loop.h"
#include "runs/targets.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

py::array_t<float> nan_array(std::vector<py::ssize_t> shape) {
  py::array_t<float> a(shape);
  float* p = a.mutable_data();
  for (py::ssize_t i = 0; i < a.size(); ++i) p[i] = std::numeric_limits<float>::quiet_NaN();
  return a;
}

Engine engine_of(const py::object& threads, bool plain) {
  Engine e;
  e.plain = plain;
  e.threads = to_threads(threads);
  return e;
}

py::dict summary_dict(const CvSummary& s) {
  return py::dict("mean_error"_a = s.ME, "mean_squared_error"_a = s.MSE,
                  "mean_variance"_a = s.MV, "error_variance"_a = s.VE,
                  "jackknife_mean"_a = s.MJ, "jackknife_variance"_a = s.VJ);
}

py::list warning_list(const std::vector<std::string>& w) {
  py::list l;
  for (const std::string& s : w) l.append(py::str(s));
  return l;
}

// Runs the points with the GIL released, telling `progress` (None or a
// callable) the points done and of all every 50 ms; a failure raises the
// exception of its kind, carrying `result()`: the arrays up to the failing
// point.
template <class Result>
void run_or_raise(const KrigingInputs& in, const Engine& engine, const Targets& targets,
                  ArrayConsumer& consumer, const Result& result, const py::object& progress) {
  std::function<void()> tick;
  if (!progress.is_none())
    tick = [&] { progress(consumer.delivered(), targets.count()); };
  try {
    run_interruptibly([&](const std::atomic<bool>* stop) {
      return run_points(in, engine, targets, consumer, stop);
    }, tick);
  } catch (const RunFailure& f) {
    consumer.clear_undelivered(targets.count());
    raise_failure(f, result());
  }
}

py::dict krige_grid(py::handle x, py::handle y, py::handle values, const VariogramRecord& vgr,
                    const GridRecord& rec, std::int64_t drift, std::int64_t nclose, double radius,
                    const py::object& threads, bool plain, const py::object& progress) {
  const DataSet data = to_data(x, y, values);
  const SearchParams sp = to_search(nclose, radius, drift);
  const Engine engine = engine_of(threads, plain);
  const py::ssize_t nrow = std::max<std::int32_t>(rec.NROW, 0);
  const py::ssize_t ncol = std::max<std::int32_t>(rec.NCOL, 0);
  if (ncol > 0 && nrow > std::numeric_limits<py::ssize_t>::max() / 4 / ncol)
    throw py::value_error("grid has " + std::to_string(nrow) + " x " + std::to_string(ncol) +
                          " nodes, too many for an array");
  py::array_t<float> est = nan_array({nrow, ncol}), var = nan_array({nrow, ncol});
  // Before the points, as in the program: the angle set-up, the grid's
  // corner and, for rows without columns, their y.
  Variogram vg;
  Targets targets = Targets::data(data);
  try {
    vg = angle_setup(vgr);
    targets = Targets::grid(rec);
    rows_without_columns(targets, rec);
  } catch (const RunFailure& f) {
    raise_failure(f, py::none());
  }
  ArrayConsumer consumer(targets, PointArrays{est.mutable_data(), var.mutable_data()});
  const KrigingInputs in{data, vg, Extent{rec.XRIGHT, rec.YTOP}, sp};
  auto result = [&] {
    return py::dict("estimate"_a = est, "variance"_a = var,
                    "warnings"_a = warning_list(consumer.warnings));
  };
  run_or_raise(in, engine, targets, consumer, result, progress);
  return result();
}

py::dict cross_validate(py::handle x, py::handle y, py::handle values,
                        const VariogramRecord& vgr, std::int64_t drift, std::int64_t nclose,
                        double radius, const py::object& threads, bool plain,
                        const py::object& progress) {
  const DataSet data = to_data(x, y, values);
  const SearchParams sp = to_search(nclose, radius, drift);
  const Engine engine = engine_of(threads, plain);
  const py::ssize_t n = data.NDATA;
  py::array_t<float> est = nan_array({n}), var = nan_array({n}), err = nan_array({n}),
                     jn = nan_array({n});
  Variogram vg;
  try {
    vg = angle_setup(vgr);
  } catch (const RunFailure& f) {
    raise_failure(f, py::none());
  }
  const DataMaxima maxima = data_maxima(data);
  const Targets targets = Targets::data(data);
  JackknifeTable table(data.NDATA);
  ArrayConsumer consumer(targets,
                         PointArrays{est.mutable_data(), var.mutable_data(), err.mutable_data(),
                                     jn.mutable_data()},
                         data, table);
  const KrigingInputs in{data, vg, Extent{maxima.XMAX, maxima.YMAX}, sp};
  py::object summary = py::none();
  auto result = [&] {
    return py::dict("estimate"_a = est, "error"_a = err, "jackknife"_a = jn,
                    "variance"_a = var, "warnings"_a = warning_list(consumer.warnings),
                    "summary"_a = summary);
  };
  run_or_raise(in, engine, targets, consumer, result, progress);
  try {
    summary = summary_dict(summarize(table, data.NDATA));
  } catch (const RunFailure& f) {
    raise_failure(f, result());
  }
  return result();
}

// The six statistics over given per-datum terms, by the program's
// arithmetic: for a summary over some of the data (those estimated).
py::dict cv_summary(py::handle error, py::handle variance, py::handle jackknife) {
  JackknifeTable table(0);
  table.ERROR = to_floats("error", error);
  table.VAR = to_floats("variance", variance);
  table.JNIFE = to_floats("jackknife", jackknife);
  if (table.VAR.size() != table.ERROR.size() || table.JNIFE.size() != table.ERROR.size())
    throw py::value_error("error, variance and jackknife must have one length");
  const std::int32_t n = to_int32("len(error)", static_cast<std::int64_t>(table.ERROR.size()));
  try {
    return summary_dict(summarize(table, n));
  } catch (const RunFailure& f) {
    raise_failure(f, py::none());
  }
}

}  // namespace

void bind_runs(py::module_& m) {
  m.def("krige_grid", &krige_grid, "x"_a, "y"_a, "values"_a, "variogram"_a, "grid"_a,
        "drift"_a, "nclose"_a, "radius"_a, "threads"_a, "plain"_a, "progress"_a = py::none());
  m.def("cross_validate", &cross_validate, "x"_a, "y"_a, "values"_a, "variogram"_a, "drift"_a,
        "nclose"_a, "radius"_a, "threads"_a, "plain"_a, "progress"_a = py::none());
  m.def("cv_summary", &cv_summary, "error"_a, "variance"_a, "jackknife"_a);
  m.def("usable_cpus", &usable_cpus);
}

}  // namespace dk::python
