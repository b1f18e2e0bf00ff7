/*
 * Passes variogram and grid parameters from R through the engine's 32-bit types and back, so that
 * R code sees the numbers after rounding. The two record functions take loose scalars, while the
 * node and transform functions take a whole grid and parse it with the one-argument overload of
 * grid_record.
 */
#include <Rcpp.h>

#include <algorithm>

#include "binding/arguments.h"
#include "companion/grid_frame.h"
#include "r_arguments.h"
#include "r_glue.h"
#include "runs/targets.h"

namespace dk::r {

SEXP variogram_record(SEXP nugget, SEXP sill, SEXP range, SEXP angle, SEXP ratio) {
  const double in[] = {number("nugget", nugget), number("sill", sill), number("range", range),
                       number("angle", angle), number("ratio", ratio)};
  const char* names[] = {"nugget", "sill", "range", "angle", "ratio"};
  Rcpp::NumericVector out(5);
  // The value widens back to double exactly, so the rounding stays visible: 0.1 returns as about
  // 0.1000000015.
  for (int k = 0; k < 5; ++k) out[k] = binding::checked_float(names[k], in[k]);
  out.attr("names") = Rcpp::CharacterVector::create("nugget", "sill", "range", "angle", "ratio");
  return out;
}

SEXP grid_record(SEXP nrow, SEXP ncol, SEXP ytop, SEXP xright, SEXP dy, SEXP dx) {
  // Filled by position, so the order must follow GridRecord's members; braces evaluate left to
  // right, so the first bad argument is the one reported.
  const GridRecord g{binding::checked_int32("nrow", whole("nrow", nrow)),
                     binding::checked_int32("ncol", whole("ncol", ncol)),
                     binding::checked_float("ytop", number("ytop", ytop)),
                     binding::checked_float("xright", number("xright", xright)),
                     binding::checked_float("dy", number("dy", dy)),
                     binding::checked_float("dx", number("dx", dx))};
  Rcpp::NumericVector out =
      Rcpp::NumericVector::create(g.NROW, g.NCOL, g.YTOP, g.XRIGHT, g.DY, g.DX);
  out.attr("names") = Rcpp::CharacterVector::create("nrow", "ncol", "ytop", "xright", "dy", "dx");
  return out;
}

SEXP grid_nodes(SEXP grid) {
  const GridRecord g = grid_record(grid);
  const GridGeometry geo(g);
  // A negative count becomes 0 and gives an empty vector.
  const std::int32_t nr = std::max<std::int32_t>(g.NROW, 0), nc = std::max<std::int32_t>(g.NCOL, 0);
  Rcpp::NumericVector x(nc), y(nr);
  try {
    // Nodes are numbered from 1, the vector's elements from 0.
    for (std::int32_t c = 0; c < nc; ++c) x[c] = geo.xnode(c + 1);
    for (std::int32_t r = 0; r < nr; ++r) y[r] = geo.ynode(r + 1);
  } catch (const RunFailure& f) {
    throw binding::BadArgument("grid: " + f.report());
  }
  return Rcpp::List::create(Rcpp::Named("x") = x, Rcpp::Named("y") = y);
}

SEXP grid_transform(SEXP grid) {
  const auto t = companion::grid_frame(grid_record(grid)).geotransform();
  return Rcpp::NumericVector(t.begin(), t.end());
}

}  // namespace dk::r
