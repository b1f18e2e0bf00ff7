/*
 * Draws a grid run as a PNG map: the deck gives the frame and the data locations, the results file
 * the estimate and variance of each node.
 */
#include "export/grid_picture.h"

#include "export/cv_outputs.h"
#include "export/grid_frame.h"
#include "export/grid_results.h"

namespace dk::exporter {

plot::GridMapSpec grid_map_spec(const tool::DeckContents& deck) {
  const GridFrame f = grid_frame(deck.grid);
  plot::GridMapSpec spec;
  spec.title = deck_title(deck.path);
  spec.nrow = f.nrow;
  spec.ncol = f.ncol;
  spec.x_min = f.x_min;
  spec.x_max = f.x_max;
  spec.y_min = f.y_min;
  spec.y_max = f.y_max;
  // The frame says what to flip, the spec what is already in reading order, hence the negations.
  spec.rows_top_down = !f.flip_rows;
  spec.cols_left_right = !f.flip_cols;
  spec.data_xy.reserve(deck.data.X.size());
  // Data are numbered from 1 to NDATA inclusive.
  for (std::int32_t i = 1; i <= deck.data.NDATA; ++i)
    spec.data_xy.emplace_back(deck.data.x(i), deck.data.y(i));
  return spec;
}

void write_grid_png(const tool::DeckContents& deck, const std::string& results,
                    tool::OutputFile& out) {
  require_nodes(deck.grid, deck.path);
  GridResultsReader reader(results, deck.grid);
  plot::GridMapBuilder map(grid_map_spec(deck));
  GridResult r;
  while (reader.next(r)) map.add(r.row, r.col, r.estimate, r.variance);
  // Reached only after next() has passed the whole file, so a bad record throws before any output
  // is written.
  out.write(map.render_png());
  out.commit();
}

}  // namespace dk::exporter
