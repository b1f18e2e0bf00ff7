/*
 * Gives R two variogram entry points: one computes an experimental variogram and fits a model to
 * it, the other compares candidate models by cross-validation and keeps one. Both turn R arguments
 * into the library's settings, run it, and copy the result into nested R lists and data frames;
 * failures the library reports as ToolFailure are rethrown as BadArgument. In a build without
 * DK_HAVE_VARIOGRAM the same two functions exist but only stop with a message, so the registration
 * table links either way.
 */
#include <Rcpp.h>

#include "r_glue.h"

// Without Eigen and NLopt (configure says so) the variogram's entries stop
// with a message; the rest of the package is the same.
#ifdef DK_HAVE_VARIOGRAM

#include <optional>
#include <vector>

#include "binding/arguments.h"
#include "companion/cli.h"
#include "r_arguments.h"
#include "variogram/analysis.h"
#include "variogram/choice_arguments.h"
#include "variogram/chooser.h"

namespace dk::r {

namespace {

// NULL gives an empty optional, which leaves the value for the analysis to settle. The result of
// checked_float is dropped on purpose: the call only checks the range, and the caller gets the
// double unrounded.
std::optional<double> optional_number(const char* name, SEXP v) {
  if (Rf_isNull(v)) return std::nullopt;
  const double d = number(name, v);
  binding::checked_float(name, d);
  return d;
}

bool flag(const char* name, SEXP v) {
  // An R logical is an int with a third value, NA, which would turn into true if converted
  // directly. The length is tested before the element is read, so logical(0) is refused without
  // reading past its end. A numeric 1 is refused too, as its type is not logical.
  if (TYPEOF(v) != LGLSXP || XLENGTH(v) != 1 || LOGICAL(v)[0] == NA_LOGICAL)
    throw binding::BadArgument(std::string(name) + " must be TRUE or FALSE");
  return LOGICAL(v)[0] != 0;
}

// One row per lag, with the direction's label and angle repeated on each, so that tables of
// several directions can be stacked and still be told apart. No lags give a table without rows.
Rcpp::DataFrame table(const variogram::DirectionalVariogram& v) {
  const std::size_t n = v.lags.size();
  Rcpp::NumericVector pairs(n), distance(n), gamma(n), hx(n), hy(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Pairs are returned as double because R's integers end at 2,147,483,647, and 70,000 points
    // already form 2,449,965,000 pairs.
    pairs[k] = static_cast<double>(v.lags[k].pairs);
    distance[k] = v.lags[k].distance;
    gamma[k] = v.lags[k].semivariance;
    hx[k] = v.lags[k].hx;
    hy[k] = v.lags[k].hy;
  }
  Rcpp::DataFrame df = Rcpp::DataFrame::create(
      Rcpp::Named("direction") = Rcpp::CharacterVector(n, v.label),
      Rcpp::Named("angle") = Rcpp::NumericVector(n, v.angle), Rcpp::Named("pairs") = pairs,
      Rcpp::Named("distance") = distance, Rcpp::Named("semivariance") = gamma,
      Rcpp::Named("hx") = hx, Rcpp::Named("hy") = hy, Rcpp::Named("stringsAsFactors") = false);
  return df;
}

// As optional_number, for whole numbers: NULL means not given and is passed on as such to
// checked_choice_setup.
std::optional<std::int64_t> optional_whole(const char* name, SEXP v) {
  if (Rf_isNull(v)) return std::nullopt;
  return whole(name, v);
}

// One row per candidate, the columns of the Python binding's table.
Rcpp::DataFrame candidates(const variogram::ModelChoice& m) {
  // Candidates, scores, eligible and wss are parallel arrays: index i means the same candidate in
  // each, so they must have equal lengths and order.
  const variogram::Comparison& c = m.comparison;
  const std::size_t n = c.candidates.size();
  Rcpp::IntegerVector drift(n), nclose(n), estimated(n);
  Rcpp::CharacterVector name(n), failure(n);
  Rcpp::NumericVector nugget(n), sill(n), range(n), angle(n), ratio(n), radius(n), me(n), mse(n),
      msse(n), common_mse(n), wss(n);
  Rcpp::LogicalVector eligible(n), kept(n);
  for (std::size_t i = 0; i < n; ++i) {
    const variogram::Candidate& k = c.candidates[i];
    const variogram::CandidateScore& r = c.scores[i];
    drift[i] = k.ISTAT;
    name[i] = k.name;
    nugget[i] = k.vg.NUGGET;
    sill[i] = k.vg.SILL;
    range[i] = k.vg.RANGE;
    angle[i] = k.vg.ANGLE;
    ratio[i] = k.vg.RATIO;
    nclose[i] = k.NCLOSE;
    radius[i] = k.RADIUS;
    estimated[i] = r.count;
    me[i] = r.ME;
    mse[i] = r.MSE;
    msse[i] = r.MSSE;
    // The error over the common points is given only for an eligible candidate and only if there
    // are common points; with c.common at 0 the whole column is NA, so a meaningless score cannot
    // be ranked.
    common_mse[i] = m.eligible[i] && c.common > 0 ? r.common_MSE : NA_REAL;
    eligible[i] = m.eligible[i] != 0;
    // m.kept is an index into the candidates, so at most one row is TRUE.
    kept[i] = static_cast<int>(i) == m.kept;
    wss[i] = m.wss[i];
    failure[i] = r.failure;
  }
  // stringsAsFactors is an instruction to Rcpp and not a column; false keeps the model and failure
  // texts as character vectors.
  return Rcpp::DataFrame::create(
      Rcpp::Named("drift") = drift, Rcpp::Named("model") = name, Rcpp::Named("nugget") = nugget,
      Rcpp::Named("sill") = sill, Rcpp::Named("range") = range, Rcpp::Named("angle") = angle,
      Rcpp::Named("ratio") = ratio, Rcpp::Named("nclose") = nclose, Rcpp::Named("radius") = radius,
      Rcpp::Named("estimated") = estimated, Rcpp::Named("me") = me, Rcpp::Named("mse") = mse,
      Rcpp::Named("msse") = msse, Rcpp::Named("common_mse") = common_mse,
      Rcpp::Named("eligible") = eligible, Rcpp::Named("kept") = kept, Rcpp::Named("wss") = wss,
      Rcpp::Named("failure") = failure, Rcpp::Named("stringsAsFactors") = false);
}

}  // namespace

SEXP choose_model(SEXP x, SEXP y, SEXP value, SEXP drift, SEXP nclose, SEXP isotropic,
                  SEXP threads) {
  const DataSet data = data_set(x, y, value);
  variogram::ChoiceSetup setup;
  try {
    // An invalid_argument from the setup check is rethrown with its message unchanged.
    setup = variogram::checked_choice_setup(optional_whole("drift", drift),
                                            optional_whole("nclose", nclose),
                                            flag("isotropic", isotropic));
  } catch (const std::invalid_argument& e) {
    throw binding::BadArgument(e.what());
  }
  // Must follow the assignment above, which replaces the whole setup and would wipe out a thread
  // count set earlier.
  setup.threads = engine(threads).threads;
  variogram::ModelChoice m;
  try {
    m = variogram::choose_model(data, setup);
  } catch (const companion::ToolFailure& e) {
    throw binding::BadArgument(e.what());
  }
  // A reference into m, so m has to stay alive and unchanged until the list is built.
  const variogram::Candidate& k = m.kept_candidate();
  return Rcpp::List::create(
      Rcpp::Named("model") = Rcpp::NumericVector::create(
          Rcpp::Named("nugget") = k.vg.NUGGET, Rcpp::Named("sill") = k.vg.SILL,
          Rcpp::Named("range") = k.vg.RANGE, Rcpp::Named("angle") = k.vg.ANGLE,
          Rcpp::Named("ratio") = k.vg.RATIO),
      Rcpp::Named("drift") = k.ISTAT, Rcpp::Named("nclose") = k.NCLOSE,
      Rcpp::Named("radius") = static_cast<double>(k.RADIUS), Rcpp::Named("why") = m.why,
      Rcpp::Named("cross_validated") = m.comparison.targets,
      Rcpp::Named("step") = static_cast<double>(m.comparison.step),
      Rcpp::Named("table") = candidates(m));
}

SEXP analyse_variogram(SEXP x, SEXP y, SEXP value, SEXP drift, SEXP raw, SEXP cutoff, SEXP width,
                       SEXP directions, SEXP tolerance, SEXP isotropic, SEXP threads) {
  // The drift is stored with the data, not in the options, so it has to be set before analyse() is
  // called.
  variogram::AnalysisData data{"data", data_set(x, y, value), {}, {}};
  data.sp.ISTAT = binding::checked_int32("drift", whole("drift", drift));
  variogram::Options opt;
  opt.raw = flag("raw", raw);
  opt.isotropic = flag("isotropic", isotropic);
  opt.cutoff = optional_number("cutoff", cutoff);
  opt.width = optional_number("width", width);
  opt.tolerance = optional_number("tolerance", tolerance);
  // Written as !(v > 0) rather than v <= 0 so that a NaN fails as well. An option left as NULL
  // skips its test. For the tolerance, 90 passes while 0 and 90.5 are refused.
  if (opt.cutoff && !(*opt.cutoff > 0)) throw binding::BadArgument("cutoff must be positive");
  if (opt.width && !(*opt.width > 0)) throw binding::BadArgument("width must be positive");
  if (opt.tolerance && !(*opt.tolerance > 0 && *opt.tolerance <= 90))
    throw binding::BadArgument("tolerance must lie in (0, 90]");
  if (!Rf_isNull(directions)) {
    // The floats give only the check and the length; the angles handed to the analysis are copied
    // again from the R vector, so they keep double precision. An empty vector is an error, while
    // NULL leaves opt.directions unset.
    const std::vector<float> d = floats("directions", directions);
    if (d.empty()) throw binding::BadArgument("directions must not be empty");
    opt.directions = std::vector<double>(REAL(directions), REAL(directions) + d.size());
  }
  opt.threads = engine(threads).threads;
  variogram::Analysis a;
  try {
    a = variogram::analyse(data, opt, false);
  } catch (const companion::ToolFailure& e) {
    throw binding::BadArgument(e.what());
  }
  // The list has no names; each table carries its direction in its own columns, and the order is
  // that of the analysis.
  Rcpp::List dirs(a.exp.directions.size());
  for (std::size_t k = 0; k < a.exp.directions.size(); ++k) dirs[k] = table(a.exp.directions[k]);
  const variogram::FitResult& f = a.fit;
  // The cutoff, width, lags and tolerance come from the finished analysis, not from the options,
  // so they are filled in even where the caller passed NULL.
  return Rcpp::List::create(
      Rcpp::Named("note") = a.drift_note, Rcpp::Named("cutoff") = a.exp.plan.cutoff,
      Rcpp::Named("width") = a.exp.plan.width, Rcpp::Named("lags") = a.exp.plan.lags,
      Rcpp::Named("tolerance") = a.dirs.tolerance, Rcpp::Named("all") = table(a.exp.all),
      Rcpp::Named("directions") = dirs,
      Rcpp::Named("model") = Rcpp::NumericVector::create(
          Rcpp::Named("nugget") = f.model.NUGGET, Rcpp::Named("sill") = f.model.SILL,
          Rcpp::Named("range") = f.model.RANGE, Rcpp::Named("angle") = f.model.ANGLE,
          Rcpp::Named("ratio") = f.model.RATIO),
      Rcpp::Named("fit") = Rcpp::List::create(
          Rcpp::Named("wss") = f.wss, Rcpp::Named("flat_wss") = f.flat_wss,
          Rcpp::Named("converged") = f.converged, Rcpp::Named("stop_reason") = f.stop_reason,
          Rcpp::Named("pure_nugget") = f.pure_nugget, Rcpp::Named("starts") = f.starts,
          Rcpp::Named("range_at_bound") = f.range_at_bound,
          Rcpp::Named("ratio_at_bound") = f.ratio_at_bound,
          Rcpp::Named("fitted_directions") = a.fitted_directions));
}

}  // namespace dk::r

#else

namespace dk::r {

namespace {
// Rcpp::stop throws, so control never comes back; [[noreturn]] lets the two entry points below end
// without a return value.
[[noreturn]] void without_variogram() {
  Rcpp::stop(
      "driftkrig was installed without Eigen and NLopt (libeigen3-dev, libnlopt-dev): "
      "install them and reinstall the package for the variogram functions");
}
}  // namespace

// The parameter counts, 11 here and 7 for choose_model, must stay equal to those in r_glue.h,
// since r_init.cpp registers the same entries in both builds.
SEXP analyse_variogram(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP) {
  without_variogram();
}

SEXP choose_model(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP) { without_variogram(); }

}  // namespace dk::r

#endif
