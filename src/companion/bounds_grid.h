// The one rule for a grid over bounds: cells of DX by DY laid from the
// bounds' lower-left corner, as many as cover the upper and right edges (at
// least one each way). driftkrig-deck's --bounds writes decks by it, and
// the bindings' Grid.from_bounds gives the same grid record for the same
// numbers, so a grid made either way is one grid.
#pragma once

namespace dk::companion {

struct BoundsGrid {
  // Counts as reals: the callers say in their own words where they exceed
  // the program's integer range.
  double nrow = 0, ncol = 0;
  double ytop = 0, xright = 0;  // the far edges: YMIN + NROW DY, XMIN + NCOL DX
};

// For positive DX and DY and XMAX >= XMIN, YMAX >= YMIN.
BoundsGrid grid_over_bounds(double xmin, double ymin, double xmax, double ymax, double dx,
                            double dy);

}  // namespace dk::companion
