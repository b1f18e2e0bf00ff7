#include "runs/point_layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "base/failure.h"
#include "report/layouts.h"

namespace dk {

void PointLayout::put(const PointResult& r, OutputBuffer& out) const {
  switch (r.outcome) {
    case PointOutcome::TooFewNeighbours: return;
    case PointOutcome::Singular: out.warn(targets_.singular_warning(r.point, r.target)); break;
    case PointOutcome::Estimated: estimated(r, out); break;
  }
  out.end_point();
}

namespace {

// Rows and columns with shared fields at most (a few MB at most for both).
constexpr std::int64_t kAxisTexts = std::int64_t{1} << 14;

// The texts of numbers 1 .. n with their coordinate(number).
template <class Coordinate>
std::vector<GridAxisText> axis_texts(std::int64_t n, Coordinate coordinate) {
  std::vector<GridAxisText> texts;
  texts.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, kAxisTexts)));
  for (std::int32_t k = 1; k <= n && k <= kAxisTexts; ++k) {
    float v = std::numeric_limits<float>::quiet_NaN();  // never equal to a node's
    try {
      v = coordinate(k);
    } catch (const RunFailure&) {
      // The node fails there before it is printed.
    }
    texts.emplace_back(k, v);
  }
  return texts;
}

// The shared texts of number n if they hold exactly `coordinate`, else
// null.
const GridAxisText* shared(const std::vector<GridAxisText>& texts, std::int32_t n,
                           float coordinate) {
  if (n < 1 || static_cast<std::size_t>(n) > texts.size()) return nullptr;
  const GridAxisText& t = texts[static_cast<std::size_t>(n) - 1];
  return std::bit_cast<std::uint32_t>(t.coordinate) == std::bit_cast<std::uint32_t>(coordinate)
             ? &t
             : nullptr;
}

}  // namespace

GridPointLayout::GridPointLayout(const Targets& targets) : PointLayout(targets) {
  const GridGeometry& g = targets.geometry();
  const std::int64_t ncol = targets.columns();
  rows_ = axis_texts(targets.count() / ncol, [&](std::int32_t k) { return g.ynode(k); });
  columns_ =
      axis_texts(std::min(ncol, targets.count()), [&](std::int32_t k) { return g.xnode(k); });
}

void GridPointLayout::estimated(const PointResult& r, OutputBuffer& out) const {
  // Each value's digits once, for both its line and its record; the row's
  // and the column's, where they are shared, once for the run.
  const std::int32_t ROW = targets_.row(r.point), COL = targets_.column(r.point);
  const GridAxisText* row = shared(rows_, ROW, r.target.y);
  const GridAxisText* col = shared(columns_, COL, r.target.x);
  // The next node's column, wanted soon and last used a row ago.
  if (static_cast<std::size_t>(COL) < columns_.size()) __builtin_prefetch(&columns_[COL]);
  Report report = out.report();
  if (row && col) [[likely]] {
    write_grid_node(report, out.grid(), *row, *col, r.estimate.ESTIMATE, r.estimate.variance);
    return;
  }
  const GridAxisText own_row = row ? *row : GridAxisText(ROW, r.target.y);
  const GridAxisText own_col = col ? *col : GridAxisText(COL, r.target.x);
  write_grid_node(report, out.grid(), own_row, own_col, r.estimate.ESTIMATE, r.estimate.variance);
}

void CvPointLayout::estimated(const PointResult& r, OutputBuffer& out) const {
  const auto i = static_cast<std::int32_t>(r.point + 1);
  const JackknifeTerms t = table_.record(i, data_.value(i), r.estimate);
  Report report = out.report();
  write_cv_line(report, i, r.target.y, r.target.x, data_.value(i), r.estimate.ESTIMATE, t.ERROR,
                t.JNIFE, r.estimate.variance);
}

}  // namespace dk
