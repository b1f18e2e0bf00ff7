// The parts of driftkrig._core, each binding one part of the engine.
#pragma once

#include <pybind11/pybind11.h>

namespace dk::python {

// GridResult, CrossValidation, Deck and ModelChoice: what the runs, the
// deck reader and the model chooser return.
void bind_results(pybind11::module_& m);
// Variogram and Grid: the variogram record and the grid record.
void bind_records(pybind11::module_& m);
// krige_grid and cross_validate on arrays.
void bind_runs(pybind11::module_& m);
// read_deck, by the program's reader.
void bind_deck(pybind11::module_& m);
// The origin, the grid of a raster or of bounds, and the raster frame, by the
// companions' rules (for bindings that place a grid in a layer).
void bind_placement(pybind11::module_& m);
// The report's lines and GRID.OUT's records for given floats (tests).
void bind_fields(pybind11::module_& f);
// The variogram companion's analysis (where its library is built).
void bind_variogram(pybind11::module_& m);
// driftkrig-deck's origin, precision and search rules (where its library is
// built).
void bind_deck_rules(pybind11::module_& m);

}  // namespace dk::python
