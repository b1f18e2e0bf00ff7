/*
 * Copies a run's grid records to CSV, one line each, passing on the record's own texts instead of
 * printing its floats anew. Lines gather in one string, written out whenever it reaches kFlushAt.
 */
#include "export/grid_csv.h"

#include "export/grid_results.h"

namespace dk::exporter {
namespace {
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
}

void write_grid_csv(const tool::DeckContents& deck, const std::string& results,
                    tool::OutputFile& out) {
  GridResultsReader reader(results, deck.grid);
  std::string text = "row,col,x,y,estimate,variance\n";
  // The flush test follows a whole line, so the string can pass kFlushAt by one line; the spare
  // 256 bytes hold that without growing.
  text.reserve(kFlushAt + 256);
  GridResult r;
  while (reader.next(r)) {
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
  out.write(text);
  out.finish();
}

}  // namespace dk::exporter
