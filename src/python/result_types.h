// What the package's functions return: GridResult, CrossValidation, Deck and
// ModelChoice, records of Python objects under the names the package
// documents. The bindings fill these structs; to_python gives the package's
// object, returned as it is.
#pragma once

#include <pybind11/pybind11.h>

namespace dk::python {

namespace py = pybind11;

struct GridResult {
  py::object grid, estimate, variance, warnings;
};

struct CrossValidation {
  py::object estimate, error, jackknife, variance, summary, warnings;
};

struct Deck {
  py::object path, mode, variogram, nclose, radius, drift, nmin, grid, origin, x, y, values, xmax,
      ymax;
};

struct ModelChoice {
  py::object variogram, drift, nclose, radius, table, why, cross_validated, step;
};

py::object to_python(const GridResult& r);
py::object to_python(const CrossValidation& r);
py::object to_python(const Deck& r);
py::object to_python(const ModelChoice& r);

}  // namespace dk::python
