// The target points of a run: the nodes of a regular grid, or the data
// themselves, each estimated from the others (cross-validation). Point
// numbers run 0, 1, 2, ... in the program's output order.
#pragma once

#include <cstdint>
#include <string>

#include "base/checked.h"
#include "base/extended.h"
#include "deck/readers.h"
#include "model/dataset.h"

namespace dk {

// Node coordinates, each computed afresh from its row or column number so
// that rounding never accumulates along a row or column.
struct GridGeometry {
  float XSTART = 0.0f;  // one cell left of the first node
  float YSTART = 0.0f;  // one cell above the first node
  float DX = 0.0f;
  float DY = 0.0f;

  explicit GridGeometry(const GridRecord& g)
      : XSTART(store((g.XRIGHT - static_cast<ext>(g.NCOL) * g.DX) -
                     static_cast<ext>(g.DX) * ext(0.5))),
        YSTART(store(static_cast<ext>(g.DY) * ext(0.5) + g.YTOP)),
        DX(g.DX),
        DY(g.DY) {}
  float ynode(std::int32_t ROW) const { return store(YSTART - static_cast<ext>(ROW) * DY); }
  float xnode(std::int32_t COL) const { return store(static_cast<ext>(COL) * DX + XSTART); }
};

class Targets {
 public:
  // Grid nodes: point k is row k / NCOL + 1, column k % NCOL + 1 (rows from
  // the top, columns from the left). No points when NROW or NCOL is below 1.
  static Targets grid(const GridRecord& rec);
  // Cross-validation: point k is datum k + 1, estimated without itself;
  // `data` must outlive the targets.
  static Targets data(const DataSet& data);
  // Cross-validation of every `step`-th datum: point k is datum k * step + 1,
  // estimated without itself (step 1: Targets::data).
  static Targets data_sample(const DataSet& data, std::int64_t step);
  // The datum of point k of a cross-validation.
  std::int32_t datum(std::int64_t k) const { return static_cast<std::int32_t>(k * step_ + 1); }

  bool is_grid() const { return data_ == nullptr; }
  std::int64_t count() const { return count_; }
  // Grid nodes only.
  std::int32_t row(std::int64_t k) const { return static_cast<std::int32_t>(k / NCOL_ + 1); }
  std::int32_t column(std::int64_t k) const { return static_cast<std::int32_t>(k % NCOL_ + 1); }
  // Columns of the grid (at least 1).
  std::int64_t columns() const { return NCOL_; }
  const GridGeometry& geometry() const { return geo_; }

  // Point k and the datum its search leaves out (kNoExclusion for a node).
  // A node's y comes before its x, as once per row before its columns: the
  // same value, and the same failure if it overflows.
  Point point(std::int64_t k, std::int32_t& excluded) const;

  // The standard-error line for point k, at `target`, whose kriging system
  // is singular.
  std::string singular_warning(std::int64_t k, Point target) const;

 private:
  Targets(const GridGeometry& geo, const DataSet* data, std::int64_t ncol, std::int64_t count,
          std::int64_t step = 1)
      : geo_(geo), data_(data), NCOL_(ncol), count_(count), step_(step) {}

  GridGeometry geo_;
  const DataSet* data_;  // null: a grid
  std::int64_t NCOL_;    // 64 bits: NROW and NCOL may be the largest 32-bit value
  std::int64_t count_;
  std::int64_t step_;  // data only: the data estimated are 1, 1 + step, ...
};

}  // namespace dk
