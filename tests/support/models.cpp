/*
 * Turns short lists and plain numbers into the data sets and variograms that tests need.
 */
#include "support/models.h"

#include <cstdint>

namespace dk::test {

DataSet data_of(const std::vector<Datum>& ds) {
  DataSet d;
  for (const Datum& e : ds) {
    d.X.push_back(e.x);
    d.Y.push_back(e.y);
    d.VALUE.push_back(e.value);
  }
  // NDATA must match the length of the three parallel vectors.
  d.NDATA = static_cast<std::int32_t>(ds.size());
  return d;
}

DataSet data_at(const std::vector<Point>& points) {
  std::vector<Datum> ds;
  for (const Point& p : points) ds.push_back({p.x, p.y, 0.0f});
  return data_of(ds);
}

Variogram model(float nugget, float sill, float range, float ratio, float degrees) {
  // The record takes ANGLE before RATIO, the reverse of the parameters here.
  return angle_setup(VariogramRecord{nugget, sill, range, degrees, ratio});
}

}  // namespace dk::test
