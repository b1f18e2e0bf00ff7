// krige_grid() and cross_validate() on R vectors: the run goes on a thread
// of its own (binding/array_runs.h) into float arrays of C++'s own while
// this thread polls R for an interrupt; nothing but this thread touches R.
// A failure comes back to R as a list (R_glue.R signals its condition).
#include <Rcpp.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "binding/arguments.h"
#include "binding/array_runs.h"
#include "binding/failure_kind.h"
#include "r_arguments.h"
#include "r_glue.h"

namespace dk::r {

namespace {

void check_interrupt(void*) { R_CheckUserInterrupt(); }

// Called on R's thread: R_CheckUserInterrupt would jump out of C++ frames,
// so it runs inside R_ToplevelExec, which says whether it did.
bool interrupted(std::int64_t, std::int64_t) {
  // FALSE means that the check jumped out, which uses up R's pending interrupt; the true returned
  // here is then its only trace, and the entry points raise it again from run.interrupted. The two
  // progress counts are not needed.
  return R_ToplevelExec(check_interrupt, nullptr) == FALSE;
}

// The switch has no default, so that a compiler can warn of a kind without a name; the return
// after it covers a value outside the enumeration.
const char* kind_name(binding::FailureKind k) {
  switch (k) {
    case binding::FailureKind::InvalidOperation: return "invalid_operation";
    case binding::FailureKind::DivisionByZero: return "division_by_zero";
    case binding::FailureKind::FloatOverflow: return "float_overflow";
    case binding::FailureKind::MathFunction: return "math_function";
    case binding::FailureKind::Other: return "kriging";
  }
  return "kriging";
}

// NULL when the run did not fail. The engine counts points from 0 and uses a negative number for
// none, so point 0 reaches R as 1 and a negative one as NULL.
Rcpp::RObject failure_of(const binding::ArrayRun& run) {
  if (!run.failure) return R_NilValue;
  const RunFailure& f = *run.failure;
  const std::string report = f.report();
  return Rcpp::List::create(
      Rcpp::Named("kind") = kind_name(binding::failure_kind(f)),
      Rcpp::Named("message") = binding::failure_message(report), Rcpp::Named("report") = report,
      Rcpp::Named("point") = f.point >= 0
                                 ? Rcpp::RObject(Rcpp::wrap(static_cast<double>(f.point + 1)))
                                 : Rcpp::RObject(R_NilValue),
      Rcpp::Named("exit_status") = f.exit_status(),
      Rcpp::Named("reached_points") = run.reached_points);
}

// The doubles of the floats, NA where there is none.
Rcpp::NumericVector doubles(const std::vector<float>& v) {
  Rcpp::NumericVector out(v.size());
  for (std::size_t k = 0; k < v.size(); ++k)
    out[k] = std::isnan(v[k]) ? NA_REAL : static_cast<double>(v[k]);
  return out;
}

// A row-major array as an R matrix: row 1 the report's row 1.
Rcpp::NumericMatrix matrix(const std::vector<float>& v, std::size_t nrow, std::size_t ncol) {
  // R stores matrices by column, so the element at row r, column c moves from r * ncol + c to c *
  // nrow + r: in a 2 x 3 grid, row 0 column 1 goes from index 1 to index 2. The casts to int hold
  // because krige_grid refuses larger dimensions first.
  Rcpp::NumericMatrix out(static_cast<int>(nrow), static_cast<int>(ncol));
  double* p = out.begin();
  for (std::size_t r = 0; r < nrow; ++r)
    for (std::size_t c = 0; c < ncol; ++c) {
      const float f = v[r * ncol + c];
      p[c * nrow + r] = std::isnan(f) ? NA_REAL : static_cast<double>(f);
    }
  return out;
}

// Result arrays start as NaN, so a point that the run never writes comes out as NA in R instead of
// as a plausible number.
std::vector<float> nan_floats(std::size_t n) {
  return std::vector<float>(n, std::numeric_limits<float>::quiet_NaN());
}

}  // namespace

SEXP krige_grid(SEXP x, SEXP y, SEXP value, SEXP vg, SEXP grid, SEXP drift, SEXP nclose,
                SEXP radius, SEXP threads) {
  // All R arguments are converted here, before the run starts, because the run's own threads must
  // not touch R.
  const DataSet data = data_set(x, y, value);
  const SearchParams sp = search(nclose, radius, drift);
  const EngineSettings eng = engine(threads);
  const VariogramRecord vgr = variogram_record(vg);
  const GridRecord rec = grid_record(grid);
  const auto nrow = static_cast<std::size_t>(std::max<std::int32_t>(rec.NROW, 0));
  const auto ncol = static_cast<std::size_t>(std::max<std::int32_t>(rec.NCOL, 0));
  // Testing ncol first avoids a division by zero; with no columns the product is 0 anyway.
  // Dividing the limit of 2^40 nodes, rather than multiplying, keeps the test itself from
  // overflowing: with 2,000,000 columns the quotient is 549,755, so 549,756 rows are refused.
  if (ncol > 0 && (nrow > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
                   ncol > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
                   nrow > (std::size_t{1} << 40) / ncol))
    throw binding::BadArgument("grid has " + std::to_string(nrow) + " x " + std::to_string(ncol) +
                               " nodes, too many for a matrix");
  std::vector<float> est = nan_floats(nrow * ncol), var = nan_floats(nrow * ncol);
  // The run writes straight into est and var through these pointers, so neither vector may be
  // resized or destroyed before the call returns.
  const binding::ArrayRun run = binding::run_grid_arrays(
      data, vgr, rec, sp, eng, binding::PointArrays{est.data(), var.data()}, interrupted);
  // Thrown as a C++ exception so that the vectors are freed before R handles the interrupt. An
  // interrupted run returns nothing, whereas a failed one still returns its arrays, with the
  // failure beside them.
  if (run.interrupted) throw Rcpp::internal::InterruptedException();
  return Rcpp::List::create(Rcpp::Named("estimate") = matrix(est, nrow, ncol),
                            Rcpp::Named("variance") = matrix(var, nrow, ncol),
                            Rcpp::Named("warnings") = Rcpp::wrap(run.warnings),
                            Rcpp::Named("failure") = failure_of(run));
}

SEXP cross_validate(SEXP x, SEXP y, SEXP value, SEXP vg, SEXP drift, SEXP nclose, SEXP radius,
                    SEXP threads) {
  const DataSet data = data_set(x, y, value);
  const SearchParams sp = search(nclose, radius, drift);
  const EngineSettings eng = engine(threads);
  const VariogramRecord vgr = variogram_record(vg);
  const auto n = static_cast<std::size_t>(data.NDATA);
  std::vector<float> est = nan_floats(n), var = nan_floats(n), err = nan_floats(n),
                     jn = nan_floats(n);
  // The pointers go by position: estimate, variance, error, jackknife. The list returned below has
  // another order, so a swap here would mislabel results without any error.
  const binding::ArrayRun run = binding::run_cv_arrays(
      data, vgr, sp, eng, binding::PointArrays{est.data(), var.data(), err.data(), jn.data()},
      interrupted);
  if (run.interrupted) throw Rcpp::internal::InterruptedException();
  // Stays NULL when the run gives no summary, so R code must test for that before reading the
  // statistics.
  Rcpp::RObject summary = R_NilValue;
  if (run.summary) {
    const CvSummary& s = *run.summary;
    summary = Rcpp::NumericVector::create(
        Rcpp::Named("mean_error") = s.ME, Rcpp::Named("mean_squared_error") = s.MSE,
        Rcpp::Named("mean_variance") = s.MV, Rcpp::Named("error_variance") = s.VE,
        Rcpp::Named("jackknife_mean") = s.MJ, Rcpp::Named("jackknife_variance") = s.VJ);
  }
  return Rcpp::List::create(
      Rcpp::Named("estimate") = doubles(est), Rcpp::Named("error") = doubles(err),
      Rcpp::Named("jackknife") = doubles(jn), Rcpp::Named("variance") = doubles(var),
      Rcpp::Named("warnings") = Rcpp::wrap(run.warnings), Rcpp::Named("summary") = summary,
      Rcpp::Named("failure") = failure_of(run));
}

// The dk:: is needed: inside dk::r the bare name finds this function first, and it would call
// itself without end.
SEXP usable_cpus() { return Rcpp::wrap(dk::usable_cpus()); }

}  // namespace dk::r
