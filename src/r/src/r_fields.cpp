/*
 * Formats columns handed over from R with the report's own line writers. Each entry converts its
 * columns to 32-bit integers and floats, requires them to have one length, writes a line or record
 * per row and returns the bytes as a raw vector. The length check is what makes the unchecked
 * indexing in the loops valid.
 */
#include <Rcpp.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "base/sink.h"
#include "binding/arguments.h"
#include "r_arguments.h"
#include "r_glue.h"
#include "report/layouts.h"
#include "report/report.h"

namespace dk::r {

namespace {

std::vector<std::int32_t> counts(const char* name, SEXP v) {
  const std::vector<float> f = floats(name, v);
  std::vector<std::int32_t> out(f.size());
  for (std::size_t k = 0; k < f.size(); ++k) {
    // The upper bound is strict because 2147483648 is itself a float but does not fit in 32 bits;
    // -2147483648 does fit and is allowed. The range test must come before the cast.
    if (!(f[k] >= -2147483648.0f && f[k] < 2147483648.0f) || f[k] != std::floor(f[k]))
      throw binding::BadArgument(std::string(name) + " must hold whole numbers of 32 bits");
    out[k] = static_cast<std::int32_t>(f[k]);
  }
  return out;
}

void same_length(std::size_t n, const std::vector<float>& v) {
  if (v.size() != n) throw binding::BadArgument("the columns must have one length");
}

// A raw vector keeps the bytes as written, with no R string encoding attached.
Rcpp::RawVector raw(const std::string& s) {
  Rcpp::RawVector out(s.size());
  std::copy(s.begin(), s.end(), out.begin());
  return out;
}

// Runs write on a report that collects into a local string, and returns a copy of that string.
template <class F>
std::string report_text(F&& write) {
  StringSink sink;
  Report r = Report::continuing(sink);
  write(r);
  return sink.text;
}

}  // namespace

namespace {

// Grid nodes' numbers and values, columns of one length.
struct GridColumns {
  std::vector<std::int32_t> rows, cols;
  std::vector<float> ys, xs, es, vs;
  std::size_t size() const { return rows.size(); }
};

GridColumns grid_columns(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance) {
  GridColumns g{counts("row", row), counts("col", col),           floats("y", y),
                floats("x", x),     floats("estimate", estimate), floats("variance", variance)};
  // cols holds integers, so it is compared here; same_length takes float columns only.
  if (g.cols.size() != g.size()) throw binding::BadArgument("the columns must have one length");
  for (const auto* v : {&g.ys, &g.xs, &g.es, &g.vs}) same_length(g.size(), *v);
  return g;
}

}  // namespace

SEXP grid_lines(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance) {
  const GridColumns g = grid_columns(row, col, y, x, estimate, variance);
  return raw(report_text([&](Report& r) {
    for (std::size_t k = 0; k < g.size(); ++k)
      write_grid_line(r, g.rows[k], g.cols[k], g.ys[k], g.xs[k], g.es[k], g.vs[k]);
  }));
}

// Takes the same columns as grid_lines but appends to a plain string without a Report. No rows
// gives an empty raw vector.
SEXP grid_records(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance) {
  const GridColumns g = grid_columns(row, col, y, x, estimate, variance);
  std::string out;
  for (std::size_t k = 0; k < g.size(); ++k)
    append_grid_record(out, g.rows[k], g.cols[k], g.ys[k], g.xs[k], g.es[k], g.vs[k]);
  return raw(out);
}

SEXP cv_lines(SEXP loc, SEXP y, SEXP x, SEXP value, SEXP estimate, SEXP error, SEXP jackknife,
              SEXP variance) {
  const auto locs = counts("loc", loc);
  const auto ys = floats("y", y), xs = floats("x", x), vals = floats("value", value),
             es = floats("estimate", estimate), errs = floats("error", error),
             jns = floats("jackknife", jackknife), vs = floats("variance", variance);
  // loc sets the length the other seven columns must match.
  const std::size_t n = locs.size();
  for (const auto* v : {&ys, &xs, &vals, &es, &errs, &jns, &vs}) same_length(n, *v);
  return raw(report_text([&](Report& r) {
    for (std::size_t k = 0; k < n; ++k)
      write_cv_line(r, locs[k], ys[k], xs[k], vals[k], es[k], errs[k], jns[k], vs[k]);
  }));
}

SEXP cv_summary(SEXP statistics) {
  const auto s = floats("statistics", statistics);
  // Guards s[0] to s[5] below. The six are passed on by position, so the R side must keep
  // write_cv_summary's order.
  if (s.size() != 6) throw binding::BadArgument("statistics must hold the six numbers");
  return raw(
      report_text([&](Report& r) { write_cv_summary(r, s[0], s[1], s[2], s[3], s[4], s[5]); }));
}

}  // namespace dk::r
