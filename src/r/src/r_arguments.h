// R arguments turned into the engine's values, checked on the way in by the
// bindings' shared rules (binding/arguments.h): a bad one throws
// BadArgument, whose message names the argument; R_glue.R signals it as
// an R error of the calling function.
#pragma once

#include <Rcpp.h>

#include <cstdint>
#include <vector>

#include "deck/readers.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "runs/engine_settings.h"

namespace dk::r {

// A numeric vector as floats, each element finite and within the float
// range (NA named as such; elements counted from 1, as R counts them).
std::vector<float> floats(const char* name, SEXP v);

// One number (a length-one numeric vector).
double number(const char* name, SEXP v);

// The variogram record from dk_variogram()'s five numbers.
VariogramRecord variogram_record(SEXP vg);

// The grid record from dk_grid()'s six numbers.
GridRecord grid_record(SEXP grid);

DataSet data_set(SEXP x, SEXP y, SEXP value);

SearchParams search(SEXP nclose, SEXP radius, SEXP drift);

// NULL: every CPU the process may use.
EngineSettings engine(SEXP threads);

// A whole number that fits in 64 bits.
std::int64_t whole(const char* name, SEXP v);

}  // namespace dk::r
