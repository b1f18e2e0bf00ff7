// Python arguments turned into the engine's values, each checked on the way
// in: a bad one is a ValueError that names the argument and says why.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk::python {

namespace py = pybind11;

// A finite number rounded to the nearest float; NaN, infinities and values
// beyond the float range are refused.
float to_float(const char* name, double v);

// An integer the program holds in 32 bits.
std::int32_t to_int32(const char* name, std::int64_t v);

// Any one-dimensional array-like of real numbers, as floats: float32 is
// copied as it is, float64 and the integer types rounded to nearest in the
// same pass; every element must be finite and within the float range.
std::vector<float> to_floats(const char* name, py::handle obj);

// Any one-dimensional array-like of real numbers, as doubles (coordinates
// as the deck maker reads them); every element must be finite.
std::vector<double> to_doubles(const char* name, py::handle obj);

// The data block of x, y and values of one length.
DataSet to_data(py::handle x, py::handle y, py::handle values);

// The search as the program derives it from the deck's NCLOSE, RADIUS and
// drift order: NCLOSE capped at 30 and raised above NMIN = drift^2 + 2,
// which must leave it within the neighbour list. `nclose` itself must lie
// within 1 .. 30 or be what the program makes of a larger one (NMIN + 1);
// the radius must not be negative.
SearchParams to_search(std::int64_t nclose, double radius, std::int64_t drift);

// The engine's threads: None for all the process may use, else at least 1.
int to_threads(const py::object& threads);

}  // namespace dk::python
