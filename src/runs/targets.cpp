/*
 * Turns point numbers into places. Each factory fixes the counts and the step, and point() works
 * from the number alone, so points can be asked for in any order.
 */
#include "runs/targets.h"

#include <algorithm>

#include "model/search.h"
#include "runs/point_estimate.h"

namespace dk {

Targets Targets::grid(const GridRecord& rec) {
  const std::int64_t ncol = rec.NCOL;
  // A negative NROW counts as 0, so two negative sizes cannot multiply to a positive count.
  const std::int64_t nodes = rec.NCOL < 1 ? 0 : std::max<std::int64_t>(rec.NROW, 0) * ncol;
  return Targets(GridGeometry(rec), nullptr, std::max<std::int64_t>(ncol, 1), nodes);
}

Targets Targets::data(const DataSet& data) {
  return Targets(GridGeometry(GridRecord{}), &data, 1, std::max<std::int64_t>(data.NDATA, 0));
}

Targets Targets::data_sample(const DataSet& data, std::int64_t step) {
  step = std::max<std::int64_t>(step, 1);
  const std::int64_t n = std::max<std::int64_t>(data.NDATA, 0);
  // Rounds up so that the last partial step still gives a point: 10 data with step 3 give 4
  // points, data 1, 4, 7 and 10.
  return Targets(GridGeometry(GridRecord{}), &data, 1, (n + step - 1) / step, step);
}

Point Targets::point(std::int64_t k, std::int32_t& excluded) const {
  if (data_) {
    excluded = datum(k);
    return data_->point(excluded);
  }
  excluded = kNoExclusion;
  const float y = geo_.ynode(row(k));
  return Point{geo_.xnode(column(k)), y};
}

std::string Targets::singular_warning(std::int64_t k, Point target) const {
  if (data_) return dk::singular_warning("datum " + std::to_string(datum(k)), target, "datum");
  return dk::singular_warning(
      "grid node row " + std::to_string(row(k)) + ", column " + std::to_string(column(k)), target,
      "node");
}

}  // namespace dk
