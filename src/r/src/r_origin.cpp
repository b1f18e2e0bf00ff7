#include <Rcpp.h>

#include "companion/origin_note.h"
#include "deckgen/precision.h"
#include "r_glue.h"

namespace dk::r {

// driftkrig-deck's rule: where float32 holds the coordinates too coarsely
// for the points' closest spacing, they are taken relative to the points'
// lower-left corner in whole units. The origin (0, 0 where none is needed),
// and whether one is.
SEXP coordinate_origin(SEXP x, SEXP y) {
  deckgen::Points p;
  p.x.assign(REAL(x), REAL(x) + XLENGTH(x));
  p.y.assign(REAL(y), REAL(y) + XLENGTH(y));
  if (p.x.empty() || p.x.size() != p.y.size())
    return Rcpp::List::create(Rcpp::Named("x") = 0.0, Rcpp::Named("y") = 0.0,
                              Rcpp::Named("needed") = false);
  const bool coarse = deckgen::check_precision(p, companion::Origin{}).too_coarse;
  const companion::Origin o = coarse ? companion::lower_left_origin(p.x, p.y) : companion::Origin{};
  return Rcpp::List::create(Rcpp::Named("x") = o.x, Rcpp::Named("y") = o.y,
                            Rcpp::Named("needed") = coarse);
}

}  // namespace dk::r
