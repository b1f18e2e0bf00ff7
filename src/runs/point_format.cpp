/*
 * Turns one point's outcome into buffered output: put settles skipped and singular points itself
 * and passes an estimated one to the subclass's estimated, which writes a grid node's line and
 * record or a datum's line.
 */
#include "runs/point_format.h"

#include "report/layouts.h"

namespace dk {

void PointFormat::put(const PointResult& r, PointOutput& out) const {
  switch (r.outcome) {
    case PointOutcome::TooFewNeighbours:
      // Returns before end_point, so a point with too few neighbours leaves no end mark at all.
      return;
    case PointOutcome::Singular:
      out.warn(targets_.singular_warning(r.point, r.target));
      break;
    case PointOutcome::Estimated:
      estimated(r, out);
      break;
  }
  out.end_point();
}

void GridPointFormat::estimated(const PointResult& r, PointOutput& out) const {
  // Each value's digits once, for both its line and its record.
  const PrintedFloat y = r.target.y, x = r.target.x, estimate = r.estimate.ESTIMATE,
                     variance = r.estimate.variance;
  const std::int32_t ROW = targets_.row(r.point), COL = targets_.column(r.point);
  Report report = out.report();
  write_grid_node(report, out.grid(), ROW, COL, y, x, estimate, variance);
}

void CvPointFormat::estimated(const PointResult& r, PointOutput& out) const {
  // Points count from 0, data from 1: point 3 is datum 4.
  const auto i = static_cast<std::int32_t>(r.point + 1);
  const JackknifeTerms t = jackknife_terms(data_.value(i), r.estimate);
  table_.record(i, t, r.estimate);
  Report report = out.report();
  write_cv_line(report, i, r.target.y, r.target.x, data_.value(i), r.estimate.ESTIMATE, t.ERROR,
                t.JNIFE, r.estimate.variance);
}

}  // namespace dk
