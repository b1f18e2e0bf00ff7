/*
 * Gives Python the companion's variogram analysis, its search suggestion and its model chooser.
 * Each entry turns Python arguments into C++ values, releases the GIL for the long computation,
 * and takes it back before building dictionaries, arrays or errors. The analysis and the chooser
 * share one check of the lag options, and a ToolFailure from either becomes a ValueError with the
 * same message.
 */
#include "python/bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "companion/cli.h"
#include "python/conversions.h"
#include "python/result_types.h"
#include "model/search.h"
#include "variogram/analysis.h"
#include "variogram/picture.h"
#include "variogram/report.h"
#include "variogram/choice_arguments.h"
#include "variogram/chooser.h"
#include "variogram/residuals.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// One array from one field of the lags, in lag order; the caller names T, so pair counts stay
// 64-bit integers while the other columns are doubles. No lags gives an empty array.
template <class T, class F>
py::array_t<T> column(const std::vector<variogram::Lag>& lags, F&& get) {
  py::array_t<T> a(static_cast<py::ssize_t>(lags.size()));
  T* p = a.mutable_data();
  for (std::size_t k = 0; k < lags.size(); ++k) p[k] = get(lags[k]);
  return a;
}

// Used for the variogram over all directions and for each single direction, so both have the same
// keys. Entry k of each column belongs to the same lag.
py::dict table(const variogram::DirectionalVariogram& v) {
  return py::dict(
      "label"_a = v.label, "angle"_a = v.angle,
      "pairs"_a = column<std::int64_t>(v.lags, [](const variogram::Lag& l) { return l.pairs; }),
      "distance"_a = column<double>(v.lags, [](const variogram::Lag& l) { return l.distance; }),
      "semivariance"_a =
          column<double>(v.lags, [](const variogram::Lag& l) { return l.semivariance; }),
      "hx"_a = column<double>(v.lags, [](const variogram::Lag& l) { return l.hx; }),
      "hy"_a = column<double>(v.lags, [](const variogram::Lag& l) { return l.hy; }));
}

py::dict model(const variogram::SphericalModel& m) {
  return py::dict("nugget"_a = m.NUGGET, "sill"_a = m.SILL, "range"_a = m.RANGE,
                  "angle"_a = m.ANGLE, "ratio"_a = m.RATIO);
}

// The lags asked for, checked as the companion's options are, into the
// analysis's or the chooser's setup.
template <class Setup>
void take_lags(Setup& setup, const std::optional<double>& cutoff,
               const std::optional<double>& width, const std::optional<double>& tolerance,
               const std::optional<std::vector<double>>& directions) {
  // The converted value is dropped: these calls are here for to_float's check alone, and setup
  // receives the double as given.
  if (cutoff) to_float("cutoff", *cutoff);
  if (width) to_float("width", *width);
  if (tolerance) to_float("tolerance", *tolerance);
  // Written as !(x > 0) so that NaN is refused along with 0 and negative values; x <= 0 would let
  // NaN through.
  if (cutoff && !(*cutoff > 0)) throw py::value_error("cutoff must be positive");
  if (width && !(*width > 0)) throw py::value_error("width must be positive");
  // A tolerance of 90 passes, while 0, 90.5 and NaN are refused.
  if (tolerance && !(*tolerance > 0 && *tolerance <= 90))
    throw py::value_error("tolerance must lie in (0, 90]");
  if (directions) {
    // None leaves the directions unset, but an empty list is an error, not another way to say
    // None.
    if (directions->empty()) throw py::value_error("directions must not be empty");
    for (double d : *directions) to_float("directions", d);
  }
  // Assigned only after the checks, so a refused option leaves setup as it was. An option not
  // given is stored as an empty optional.
  setup.cutoff = cutoff;
  setup.width = width;
  setup.tolerance = tolerance;
  setup.directions = directions;
}

// The companion's analysis of these data: everything as
// driftkrig-variogram computes it, as plain values.
py::dict analyse_variogram(py::handle x, py::handle y, py::handle values, std::int64_t drift,
                           bool raw, std::optional<double> cutoff, std::optional<double> width,
                           std::optional<std::vector<double>> directions,
                           std::optional<double> tolerance, bool isotropic, bool with_map,
                           const py::object& threads,
                           const std::optional<std::string>& picture_title) {
  // "data: ..." names the arrays the way the companion names its deck.
  variogram::AnalysisData data{"data", to_data(x, y, values), {}, {}};
  // The drift order is the one search parameter set here; the others keep their initial values.
  data.sp.ISTAT = to_int32("drift", drift);
  variogram::Options opt;
  opt.raw = raw;
  take_lags(opt, cutoff, width, tolerance, directions);
  opt.isotropic = isotropic;
  opt.threads = to_threads(threads);
  variogram::Analysis a;
  try {
    // No Python object may be touched in this block. When analyse throws, unwinding destroys free
    // before the handler runs, so the GIL is held again when the ValueError is made.
    py::gil_scoped_release free;
    // A picture title asks for the map too, even with with_map false.
    a = variogram::analyse(data, opt, with_map || picture_title.has_value());
  } catch (const companion::ToolFailure& e) {
    throw py::value_error(e.what());
  }
  py::list dirs;
  for (const auto& v : a.exp.directions) dirs.append(table(v));
  py::object map = py::none();
  // Decided by the map's size, not by with_map: a map computed for the picture is returned as
  // well.
  if (a.exp.map.n > 0) {
    const auto n = static_cast<py::ssize_t>(a.exp.map.n);
    py::array_t<double> g({n, n});
    py::array_t<std::int64_t> pairs({n, n});
    // Both vectors must hold exactly n * n values, since the copy has no other bound. They fill
    // the arrays row by row: with n = 3, element 5 lands in row 1, column 2.
    std::copy(a.exp.map.gamma.begin(), a.exp.map.gamma.end(), g.mutable_data());
    std::copy(a.exp.map.pairs.begin(), a.exp.map.pairs.end(), pairs.mutable_data());
    map = py::dict("cell"_a = a.exp.map.cell, "semivariance"_a = g, "pairs"_a = pairs);
  }
  const variogram::FitResult& f = a.fit;
  // The record as the companion prints it, and with a title its picture
  // (--png's), drawn the same way.
  std::string record = variogram::record_line(f.model);
  // Drops the last character of the line, which must therefore not be empty.
  record.pop_back();
  py::object png = py::none();
  if (picture_title) {
    // A copy, so the pure nugget remark appears in the picture only and the returned record stays
    // bare.
    std::string text = record;
    if (f.pure_nugget) text += " (pure nugget)";
    // Drawn into a plain string without the GIL; the Python bytes are made after the inner block
    // ends, when the GIL is held again.
    std::string bytes;
    {
      py::gil_scoped_release free;
      bytes = plot::render_variogram_png(variogram::variogram_picture(a, *picture_title, text));
    }
    png = py::bytes(bytes);
  }
  // png and map are None when there is no picture or no map; the other keys are filled on each
  // successful call.
  return py::dict(
      "record"_a = record, "png"_a = png, "note"_a = a.drift_note, "cutoff"_a = a.exp.plan.cutoff,
      "width"_a = a.exp.plan.width, "lags"_a = a.exp.plan.lags, "tolerance"_a = a.dirs.tolerance,
      "zero_pairs"_a = a.exp.zero_pairs, "zero_semivariance"_a = a.exp.zero_semivariance,
      "all"_a = table(a.exp.all), "directions"_a = dirs, "map"_a = map, "model"_a = model(f.model),
      "fit"_a = py::dict("wss"_a = f.wss, "flat_wss"_a = f.flat_wss, "converged"_a = f.converged,
                         "stop_reason"_a = f.stop_reason, "pure_nugget"_a = f.pure_nugget,
                         "starts"_a = f.starts, "range_at_bound"_a = f.range_at_bound,
                         "ratio_at_bound"_a = f.ratio_at_bound,
                         "fitted_directions"_a = a.fitted_directions));
}

// The search that goes with a model: the suggested search (NCLOSE 0: the
// rule's NCLOSE for the drift order), NCLOSE and the drift order as the
// program derives them.
py::dict suggest_search(py::handle x, py::handle y, py::handle values, const VariogramRecord& vg,
                        std::int64_t nclose, std::int64_t drift) {
  const DataSet data = to_data(x, y, values);
  // An nclose of 0 is this function's own sign for the rule, so the cap goes through to_search in
  // its place, and the 0 is passed on below. The radius of 0.0 only fills its slot: of sp, just
  // ISTAT and NCLOSE are read.
  const SearchParams sp = to_search(nclose == 0 ? kNcloseCap : nclose, 0.0, drift);
  variogram::SearchSuggestion s;
  {
    py::gil_scoped_release free;
    // With nclose 0 the library gets 0; otherwise it gets NCLOSE as to_search gave it, which need
    // not be the number asked for.
    s = variogram::suggest_search(data, vg, sp.ISTAT, nclose == 0 ? 0 : sp.NCLOSE);
  }
  return py::dict("nclose"_a = s.NCLOSE, "radius"_a = s.RADIUS, "queried"_a = s.queried,
                  "covered"_a = s.covered, "edge_wanted"_a = s.edge_wanted,
                  "edge_covered"_a = s.edge_covered, "enough_data"_a = s.enough_data);
}

// The model chooser on these data: the kept candidate and the table.
py::object choose(py::handle x, py::handle y, py::handle values, std::optional<std::int64_t> drift,
                  std::optional<std::int64_t> nclose, bool isotropic, std::optional<double> cutoff,
                  std::optional<double> width, std::optional<std::vector<double>> directions,
                  std::optional<double> tolerance, const py::object& threads) {
  const DataSet data = to_data(x, y, values);
  // std::invalid_argument reaches Python as ValueError.
  variogram::ChoiceSetup setup = variogram::checked_choice_setup(drift, nclose, isotropic);
  // The lag options are added to a setup whose drift, nclose and isotropic have already been
  // checked.
  take_lags(setup, cutoff, width, tolerance, directions);
  setup.threads = to_threads(threads);
  variogram::ModelChoice m;
  try {
    // data, setup and m are plain C++ values, so the chooser can run without the GIL.
    py::gil_scoped_release free;
    m = variogram::choose_model(data, setup);
  } catch (const companion::ToolFailure& e) {
    throw py::value_error(e.what());
  }
  py::list rows;
  const variogram::Comparison& c = m.comparison;
  // Candidates, scores, eligible and wss run in parallel: index i means the same candidate in
  // each, and m.kept is such an index too.
  for (std::size_t i = 0; i < c.candidates.size(); ++i) {
    const variogram::Candidate& k = c.candidates[i];
    const variogram::CandidateScore& r = c.scores[i];
    // common_mse is a number only for an eligible candidate, and only if c.common is above 0. With
    // c.common at 0 each row gets None, so that no meaningless figure can be compared.
    const bool common = m.eligible[i] && c.common > 0;
    rows.append(py::dict(
        "drift"_a = k.ISTAT, "model"_a = k.name, "nugget"_a = k.vg.NUGGET, "sill"_a = k.vg.SILL,
        "range"_a = k.vg.RANGE, "angle"_a = k.vg.ANGLE, "ratio"_a = k.vg.RATIO,
        "nclose"_a = k.NCLOSE, "radius"_a = k.RADIUS, "estimated"_a = r.count, "me"_a = r.ME,
        "mse"_a = r.MSE, "msse"_a = r.MSSE,
        "common_mse"_a = common ? py::object(py::float_(r.common_MSE)) : py::object(py::none()),
        "eligible"_a = static_cast<bool>(m.eligible[i]), "kept"_a = static_cast<int>(i) == m.kept,
        "wss"_a = m.wss[i], "failure"_a = r.failure));
  }
  const variogram::Candidate& k = m.kept_candidate();
  // RADIUS as a float32, as a deck holds it.
  const py::object radius = py::module_::import("numpy").attr("float32")(k.RADIUS);
  // The fields go in by position, c.targets as cross_validated. py::cast copies k.vg, as it does
  // any lvalue by default, so the returned record does not point into m, which ends with this
  // call.
  return to_python(ModelChoice{py::cast(k.vg), py::cast(k.ISTAT), py::cast(k.NCLOSE), radius, rows,
                               py::cast(m.why), py::cast(c.targets), py::cast(c.step)});
}

}  // namespace

// Apart from picture_title no argument has a default: an option left open must be passed as None,
// which pybind11/stl.h turns into an empty optional.
void bind_variogram(py::module_& m) {
  m.def("suggest_search", &suggest_search, "x"_a, "y"_a, "values"_a, "variogram"_a, "nclose"_a,
        "drift"_a);
  m.def("choose_model", &choose, "x"_a, "y"_a, "values"_a, "drift"_a, "nclose"_a, "isotropic"_a,
        "cutoff"_a, "width"_a, "directions"_a, "tolerance"_a, "threads"_a);
  m.def("analyse_variogram", &analyse_variogram, "x"_a, "y"_a, "values"_a, "drift"_a, "raw"_a,
        "cutoff"_a, "width"_a, "directions"_a, "tolerance"_a, "isotropic"_a, "with_map"_a,
        "threads"_a, "picture_title"_a = py::none());
}

}  // namespace dk::python
