// Data sets and variogram models built in a line, for the model and
// kriging tests.
#pragma once

#include <vector>

#include "model/dataset.h"
#include "model/variogram.h"

namespace dk::test {

struct Datum {
  float x, y, value;
};

// Datum i + 1 is ds[i].
DataSet data_of(const std::vector<Datum>& ds);
// Data at these points, all of value 0.
DataSet data_at(const std::vector<Point>& points);

// A variogram set up as a run sets it up (ANGLE given in degrees).
Variogram model(float nugget, float sill, float range, float ratio = 1.0f, float degrees = 0.0f);

}  // namespace dk::test
