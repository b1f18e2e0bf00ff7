// Mode 2: estimates at the centres of the cells of a regular grid, reported
// and written to GRID.OUT.
#pragma once

#include <cstdint>

#include "base/checked.h"
#include "runs/run_context.h"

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
  float ynode(std::int32_t ROW) const {
    return store(YSTART - static_cast<ext>(ROW) * DY);
  }
  float xnode(std::int32_t COL) const {
    return store(static_cast<ext>(COL) * DX + XSTART);
  }
};

void grid_run(RunContext& ctx);

}  // namespace dk
