/*
 * Turns a deck's grid into a raster frame, or throws a ToolFailure naming the deck; the node and
 * cell checks come before the frame is computed.
 */
#include "exporter/raster_frame.h"

#include <cmath>
#include <string>

#include "companion/cli.h"

namespace dk::exporter {

void require_nodes(const GridRecord& g, const std::string& deck) {
  if (g.NROW < 1 || g.NCOL < 1)
    throw companion::ToolFailure(deck + ": the grid has no nodes (NROW " + std::to_string(g.NROW) +
                                 ", NCOL " + std::to_string(g.NCOL) + ")");
}

GridFrame raster_frame(const GridRecord& g, const std::string& deck) {
  require_nodes(g, deck);
  if (g.DX == 0 || g.DY == 0)
    throw companion::ToolFailure(deck + ": the grid's cells have no area (DX or DY is 0)");
  const GridFrame f = grid_frame(g);
  // A NaN DX or DY passes the zero test above, so the computed edges are tested too.
  if (!std::isfinite(f.x_min) || !std::isfinite(f.x_max) || !std::isfinite(f.y_min) ||
      !std::isfinite(f.y_max))
    throw companion::ToolFailure(deck + ": the grid's edges lie beyond the range of numbers");
  return f;
}

}  // namespace dk::exporter
