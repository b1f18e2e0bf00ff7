/*
 * Draws a grid run's records as a PNG. The deck supplies the map's frame, title and data
 * locations, the reader feeds the checked records to the map builder one at a time, and the
 * picture is rendered after the last one. The output is finished here but not committed.
 */
#include "exporter/grid_picture.h"

#include "companion/paths.h"
#include "companion/quoting.h"
#include "exporter/raster_frame.h"
#include "exporter/grid_results.h"

namespace dk::exporter {

plot::GridMapSetup grid_map_setup(const companion::DeckContents& deck) {
  // The frame is moved to the deck's origin, so the data locations below need the same shift to
  // fall on their cells.
  const GridFrame f = grid_frame(deck.grid).placed_at(deck.origin);
  plot::GridMapSetup setup;
  setup.title = companion::file_name(deck.path);
  setup.nrow = f.nrow;
  setup.ncol = f.ncol;
  setup.x_min = f.x_min;
  setup.x_max = f.x_max;
  setup.y_min = f.y_min;
  setup.y_max = f.y_max;
  setup.rows_top_down = !f.flip_rows;
  setup.cols_left_right = !f.flip_cols;
  setup.data_xy.reserve(deck.data.X.size());
  // The deck's data are numbered from 1 to NDATA, both included.
  for (std::int32_t i = 1; i <= deck.data.NDATA; ++i)
    setup.data_xy.emplace_back(deck.origin.x + deck.data.x(i), deck.origin.y + deck.data.y(i));
  return setup;
}

void write_grid_png(const companion::DeckContents& deck, companion::InputFile& results,
                    companion::OutputFile& out) {
  require_nodes(deck.grid, companion::quoted_name(deck.path));
  GridResultsReader reader(results, deck);
  plot::GridMapBuilder map(grid_map_setup(deck));
  GridResult r;
  while (reader.next(r)) map.add(r.row, r.col, r.estimate, r.variance);
  out.write(map.render_png());
  out.finish();
}

}  // namespace dk::exporter
