/*
 * Turns R values into the engine's records, refusing bad ones with BadArgument. Type and length
 * are checked here, and NA is singled out in vectors and single numbers; finer limits are left to
 * the shared checks in binding. The composite conversions at the end are built from floats, number
 * and whole.
 */
#include "r_arguments.h"

#include <cmath>
#include <string>

#include "binding/arguments.h"

namespace dk::r {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw binding::BadArgument(message); }

// Gives a pointer into R's own memory, not a copy, so v must stay protected while it is used. Only
// doubles pass: 5 is accepted, the integer 5L is refused.
const double* numeric(const char* name, SEXP v, R_xlen_t& n) {
  if (TYPEOF(v) != REALSXP) refuse(std::string(name) + " must be a numeric vector");
  n = XLENGTH(v);
  return REAL(v);
}

}  // namespace

std::vector<float> floats(const char* name, SEXP v) {
  R_xlen_t n = 0;
  const double* p = numeric(name, v, n);
  std::vector<float> out(static_cast<std::size_t>(n));
  for (R_xlen_t i = 0; i < n; ++i) {
    // NA is a special NaN to R, so it has to be caught before the general check to be named as NA.
    if (R_IsNA(p[i])) refuse(std::string(name) + "[" + std::to_string(i + 1) + "] is NA");
    out[static_cast<std::size_t>(i)] =
        binding::checked_element(name, static_cast<std::size_t>(i + 1), p[i]);
  }
  return out;
}

double number(const char* name, SEXP v) {
  R_xlen_t n = 0;
  const double* p = numeric(name, v, n);
  if (n != 1) refuse(std::string(name) + " must be one number (got " + std::to_string(n) + ")");
  // Catches NA only; an ordinary NaN or an infinity is returned to the caller.
  if (R_IsNA(p[0])) refuse(std::string(name) + " is NA");
  return p[0];
}

std::int64_t whole(const char* name, SEXP v) {
  const double d = number(name, v);
  // The limit lies below 2^53, up to which a double holds each whole number exactly, and keeps the
  // cast in range. So -3 passes, while 2.5 and 1e16 are refused.
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
    refuse(std::string(name) + " = " + binding::number_text(d) + " is not a whole number");
  return static_cast<std::int64_t>(d);
}

VariogramRecord variogram_record(SEXP vg) {
  R_xlen_t n = 0;
  const double* p = numeric("variogram", vg, n);
  if (n != 5) refuse("variogram must come from dk_variogram()");
  // Read by position; names on the vector are not looked at.
  return VariogramRecord{
      binding::checked_float("nugget", p[0]), binding::checked_float("sill", p[1]),
      binding::checked_float("range", p[2]), binding::checked_float("angle", p[3]),
      binding::checked_float("ratio", p[4])};
}

GridRecord grid_record(SEXP grid) {
  R_xlen_t n = 0;
  const double* p = numeric("grid", grid, n);
  if (n != 6) refuse("grid must come from dk_grid()");
  auto count = [&](const char* name, double v) {
    if (!std::isfinite(v) || v != std::floor(v))
      refuse(std::string(name) + " must be a whole number");
    // Tested before the cast to 64 bits, which is undefined for a double out of range.
    if (std::fabs(v) > 9.0e15) refuse(std::string(name) + " does not fit in 32 bits");
    return binding::checked_int32(name, static_cast<std::int64_t>(v));
  };
  return GridRecord{count("nrow", p[0]),
                    count("ncol", p[1]),
                    binding::checked_float("ytop", p[2]),
                    binding::checked_float("xright", p[3]),
                    binding::checked_float("dy", p[4]),
                    binding::checked_float("dx", p[5])};
}

DataSet data_set(SEXP x, SEXP y, SEXP value) {
  return binding::checked_data(floats("x", x), floats("y", y), floats("value", value),
                               "x, y and value");
}

SearchParams search(SEXP nclose, SEXP radius, SEXP drift) {
  return binding::checked_search(whole("nclose", nclose), number("radius", radius),
                                 whole("drift", drift));
}

EngineSettings engine(SEXP threads) {
  EngineSettings e;
  e.threads = Rf_isNull(threads) ? 0 : binding::checked_threads(whole("threads", threads));
  return e;
}

}  // namespace dk::r
