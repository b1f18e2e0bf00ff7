#include <Rcpp.h>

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

// The arguments as columns of one length; integers in 32 bits.
struct Columns {
  std::vector<std::vector<float>> f;
  std::vector<std::int32_t> n;
};

std::vector<std::int32_t> counts(const char* name, SEXP v) {
  const std::vector<float> f = floats(name, v);
  std::vector<std::int32_t> out(f.size());
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] != static_cast<float>(static_cast<std::int32_t>(f[k])))
      throw binding::BadArgument(std::string(name) + " must hold whole numbers");
    out[k] = static_cast<std::int32_t>(f[k]);
  }
  return out;
}

void same_length(std::size_t n, const std::vector<float>& v) {
  if (v.size() != n) throw binding::BadArgument("the columns must have one length");
}

Rcpp::RawVector raw(const std::string& s) {
  Rcpp::RawVector out(s.size());
  std::copy(s.begin(), s.end(), out.begin());
  return out;
}

template <class F>
std::string report_text(F&& write) {
  StringSink sink;
  Report r = Report::continuing(sink);
  write(r);
  return sink.text;
}

}  // namespace

SEXP grid_lines(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance) {
  const auto rows = counts("row", row), cols = counts("col", col);
  const auto ys = floats("y", y), xs = floats("x", x), es = floats("estimate", estimate),
             vs = floats("variance", variance);
  const std::size_t n = rows.size();
  if (cols.size() != n) throw binding::BadArgument("the columns must have one length");
  for (const auto* v : {&ys, &xs, &es, &vs}) same_length(n, *v);
  return raw(report_text([&](Report& r) {
    for (std::size_t k = 0; k < n; ++k) write_grid_line(r, rows[k], cols[k], ys[k], xs[k], es[k], vs[k]);
  }));
}

SEXP grid_records(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance) {
  const auto rows = counts("row", row), cols = counts("col", col);
  const auto ys = floats("y", y), xs = floats("x", x), es = floats("estimate", estimate),
             vs = floats("variance", variance);
  const std::size_t n = rows.size();
  if (cols.size() != n) throw binding::BadArgument("the columns must have one length");
  for (const auto* v : {&ys, &xs, &es, &vs}) same_length(n, *v);
  std::string out;
  for (std::size_t k = 0; k < n; ++k) append_grid_record(out, rows[k], cols[k], ys[k], xs[k], es[k], vs[k]);
  return raw(out);
}

SEXP cv_lines(SEXP loc, SEXP y, SEXP x, SEXP value, SEXP estimate, SEXP error, SEXP jackknife,
              SEXP variance) {
  const auto locs = counts("loc", loc);
  const auto ys = floats("y", y), xs = floats("x", x), vals = floats("value", value),
             es = floats("estimate", estimate), errs = floats("error", error),
             jns = floats("jackknife", jackknife), vs = floats("variance", variance);
  const std::size_t n = locs.size();
  for (const auto* v : {&ys, &xs, &vals, &es, &errs, &jns, &vs}) same_length(n, *v);
  return raw(report_text([&](Report& r) {
    for (std::size_t k = 0; k < n; ++k)
      write_cv_line(r, locs[k], ys[k], xs[k], vals[k], es[k], errs[k], jns[k], vs[k]);
  }));
}

SEXP cv_summary(SEXP statistics) {
  const auto s = floats("statistics", statistics);
  if (s.size() != 6) throw binding::BadArgument("statistics must hold the six numbers");
  return raw(report_text([&](Report& r) { write_cv_summary(r, s[0], s[1], s[2], s[3], s[4], s[5]); }));
}

}  // namespace dk::r
