// The variogram companion's computations on arrays: experimental variograms
// and the fit of the deck's model, by the companion's own library.
#pragma once

#include <pybind11/pybind11.h>

namespace dk::python {

void bind_variogram(pybind11::module_& m);

}  // namespace dk::python
