/*
 * Turns each record the reader delivers into one CSV line, gathered in a buffer that is written
 * out about every mebibyte. The reader has checked the record by then, so its number texts are
 * copied as they stand; only a deck with an origin has its coordinates computed anew.
 */
#include "exporter/grid_csv.h"

#include "base/number_text.h"
#include "exporter/grid_results.h"

namespace dk::exporter {
namespace {
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
}  // namespace

void write_grid_csv(const companion::DeckContents& deck, companion::InputFile& results,
                    companion::OutputFile& out) {
  GridResultsReader reader(results, deck);
  std::string text = "row,col,x,y,estimate,variance\n";
  // The size is tested after a whole record is appended, so the text overshoots kFlushAt by up to
  // one line; the margin keeps that from reallocating.
  text.reserve(kFlushAt + 256);
  // A deck written relative to an origin: the node coordinates in the
  // original ones, origin plus the run's float values.
  const bool shifted = deck.origin.x != 0 || deck.origin.y != 0;
  const GridGeometry geometry(deck.grid);
  std::string x_shifted, y_shifted;
  GridResult r;
  while (reader.next(r)) {
    if (shifted) {
      // With an origin x of 500000 and a node at 12.5 the sum written is 500012.5.
      x_shifted = shortest_text(deck.origin.x + geometry.xnode(r.col));
      y_shifted = shortest_text(deck.origin.y + geometry.ynode(r.row));
      r.x_text = x_shifted;
      r.y_text = y_shifted;
    }
    text += std::to_string(r.row);
    text += ',';
    text += std::to_string(r.col);
    text += ',';
    text += r.x_text;
    text += ',';
    text += r.y_text;
    text += ',';
    text += r.estimate_text;
    text += ',';
    text += r.variance_text;
    text += '\n';
    if (text.size() >= kFlushAt) {
      out.write(text);
      text.clear();
    }
  }
  // Writes what the last flush left, which is the header alone when there are no records.
  out.write(text);
  out.finish();
}

}  // namespace dk::exporter
