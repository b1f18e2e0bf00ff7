/*
 * Reads a deck file and returns it to R as a named list. A deck that cannot be loaded gives a list
 * holding only "error", so the R caller must look for that element before using the others; a bad
 * path argument throws instead.
 */
#include <Rcpp.h>

#include <string>
#include <vector>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "r_glue.h"

namespace dk::r {

namespace {

// The first n values, widened from float to R's double. n must not exceed the vector's size, as
// nothing here checks it.
Rcpp::NumericVector first(const std::vector<float>& v, std::size_t n) {
  return Rcpp::NumericVector(v.begin(), v.begin() + static_cast<long>(n));
}

}  // namespace

SEXP read_deck(SEXP path_arg) {
  // The tests run left to right: the type and length must hold before STRING_ELT may be called.
  if (TYPEOF(path_arg) != STRSXP || XLENGTH(path_arg) != 1 || STRING_ELT(path_arg, 0) == NA_STRING)
    throw std::invalid_argument("path must be one file name");
  const std::string path = Rf_translateChar(STRING_ELT(path_arg, 0));
  companion::DeckContents d;
  try {
    d = companion::load_deck(path);
  } catch (const companion::ToolFailure& e) {
    return Rcpp::List::create(Rcpp::Named("error") = std::string(e.what()));
  }
  const bool grid = d.IOPT == companion::kGridEstimation;
  const auto n = static_cast<std::size_t>(d.data.NDATA);
  // Stays NULL unless the deck asks for grid estimation, so R can tell the modes apart by it.
  Rcpp::RObject g = R_NilValue;
  if (grid) {
    Rcpp::NumericVector v = Rcpp::NumericVector::create(
        Rcpp::Named("nrow") = d.grid.NROW, Rcpp::Named("ncol") = d.grid.NCOL,
        Rcpp::Named("ytop") = d.grid.YTOP, Rcpp::Named("xright") = d.grid.XRIGHT,
        Rcpp::Named("dy") = d.grid.DY, Rcpp::Named("dx") = d.grid.DX);
    g = v;
  }
  Rcpp::NumericVector vg = Rcpp::NumericVector::create(
      Rcpp::Named("nugget") = d.vg.NUGGET, Rcpp::Named("sill") = d.vg.SILL,
      Rcpp::Named("range") = d.vg.RANGE, Rcpp::Named("angle") = d.vg.ANGLE,
      Rcpp::Named("ratio") = d.vg.RATIO);
  return Rcpp::List::create(
      Rcpp::Named("path") = path, Rcpp::Named("mode") = d.IOPT, Rcpp::Named("variogram") = vg,
      Rcpp::Named("nclose") = d.sp.NCLOSE, Rcpp::Named("radius") = d.sp.RADIUS,
      Rcpp::Named("drift") = d.sp.ISTAT, Rcpp::Named("nmin") = d.sp.NMIN, Rcpp::Named("grid") = g,
      Rcpp::Named("x") = first(d.data.X, n), Rcpp::Named("y") = first(d.data.Y, n),
      Rcpp::Named("value") = first(d.data.VALUE, n),
      Rcpp::Named("origin") = Rcpp::NumericVector::create(d.origin.x, d.origin.y));
}

}  // namespace dk::r
