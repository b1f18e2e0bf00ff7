#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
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
#include "python/placed_grid.h"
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

py::list warning_list(const std::vector<std::string>& w) {
  py::list l;
  for (const std::string& s : w) l.append(py::str(s));
  return l;
}

// Runs the points with the GIL released; a failure raises the exception of
// its kind, carrying `result()`: the arrays up to the failing point.
template <class Result>
void run_or_raise(const KrigingInputs& in, const Engine& engine, const Targets& targets,
                  ArrayConsumer& consumer, const Result& result) {
  try {
    run_interruptibly([&](const std::atomic<bool>* stop) {
      return run_points(in, engine, targets, consumer, stop);
    });
  } catch (const RunFailure& f) {
    consumer.clear_undelivered(targets.count());
    raise_failure(f, result());
  }
}

py::dict krige_grid(py::handle x, py::handle y, py::handle values, const VariogramRecord& vgr,
                    const PlacedGrid& rec, std::int64_t drift, std::int64_t nclose, double radius,
                    const py::object& threads, bool plain) {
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
  run_or_raise(in, engine, targets, consumer, result);
  return result();
}

py::dict cross_validate(py::handle x, py::handle y, py::handle values,
                        const VariogramRecord& vgr, std::int64_t drift, std::int64_t nclose,
                        double radius, const py::object& threads, bool plain) {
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
  run_or_raise(in, engine, targets, consumer, result);
  try {
    const CvSummary s = summarize(table, data.NDATA);
    summary = py::dict("mean_error"_a = s.ME, "mean_squared_error"_a = s.MSE,
                       "mean_variance"_a = s.MV, "error_variance"_a = s.VE,
                       "jackknife_mean"_a = s.MJ, "jackknife_variance"_a = s.VJ);
  } catch (const RunFailure& f) {
    raise_failure(f, result());
  }
  return result();
}

}  // namespace

void bind_runs(py::module_& m) {
  m.def("krige_grid", &krige_grid, "x"_a, "y"_a, "values"_a, "variogram"_a, "grid"_a,
        "drift"_a, "nclose"_a, "radius"_a, "threads"_a, "plain"_a);
  m.def("cross_validate", &cross_validate, "x"_a, "y"_a, "values"_a, "variogram"_a, "drift"_a,
        "nclose"_a, "radius"_a, "threads"_a, "plain"_a);
  m.def("usable_cpus", &usable_cpus);
}

}  // namespace dk::python
