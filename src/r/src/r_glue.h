// The package's entry points for .Call (registered in r_init.cpp). Each
// takes and returns R values and runs on R's thread; the engine's runs go on
// threads of their own that never touch R.
#pragma once

#include <Rinternals.h>

namespace dk::r {

// r_runs.cpp
SEXP krige_grid(SEXP x, SEXP y, SEXP value, SEXP vg, SEXP grid, SEXP drift, SEXP nclose,
                SEXP radius, SEXP threads);
SEXP cross_validate(SEXP x, SEXP y, SEXP value, SEXP vg, SEXP drift, SEXP nclose, SEXP radius,
                    SEXP threads);
SEXP usable_cpus();

// r_records.cpp: the records rounded as the deck reader rounds them; the
// grid's node coordinates as the engine computes them.
SEXP variogram_record(SEXP nugget, SEXP sill, SEXP range, SEXP angle, SEXP ratio);
SEXP grid_record(SEXP nrow, SEXP ncol, SEXP ytop, SEXP xright, SEXP dy, SEXP dx);
SEXP grid_nodes(SEXP grid);
SEXP grid_transform(SEXP grid);

// r_deck.cpp: the program's reader.
SEXP read_deck(SEXP path);

// r_fields.cpp: the report's lines and GRID.OUT's records for given numbers.
SEXP grid_lines(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance);
SEXP grid_records(SEXP row, SEXP col, SEXP y, SEXP x, SEXP estimate, SEXP variance);
SEXP cv_lines(SEXP loc, SEXP y, SEXP x, SEXP value, SEXP estimate, SEXP error, SEXP jackknife,
              SEXP variance);
SEXP cv_summary(SEXP statistics);

// r_variogram.cpp: the variogram companion's analysis.
SEXP analyse_variogram(SEXP x, SEXP y, SEXP value, SEXP drift, SEXP raw, SEXP cutoff, SEXP width,
                       SEXP directions, SEXP tolerance, SEXP isotropic, SEXP threads);
// The model chooser: the kept candidate and the table of all of them.
SEXP choose_model(SEXP x, SEXP y, SEXP value, SEXP drift, SEXP nclose, SEXP isotropic,
                  SEXP threads);

// r_origin.cpp: driftkrig-deck's precision check and origin.
SEXP coordinate_origin(SEXP x, SEXP y);

}  // namespace dk::r
