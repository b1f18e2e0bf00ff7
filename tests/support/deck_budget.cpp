/*
 * Weighs a deck against a budget by parsing it without running it: first the grid's node count,
 * then the data records one by one, stopping at the first excess.
 */
#include "support/deck_budget.h"

#include <algorithm>

#include "base/byte_source.h"
#include "base/failure.h"
#include "deck/free_format.h"
#include "deck/readers.h"

namespace dk::test {

bool within_budget(const std::string& deck, const DeckBudget& budget) {
  StringSource source(deck);
  FreeFormatReader reader(source, "deck");
  try {
    std::int32_t IOPT = 0;
    reader.read({&IOPT});
    if (IOPT != 1 && IOPT != 2) return true;
    VariogramRecord vg;
    SearchParams sp;
    read_parameters(reader, vg, sp);
    if (IOPT == 2) {
      std::int32_t NROW = 0, NCOL = 0;
      float YTOP, XRIGHT, DY, DX;
      reader.read({&NROW, &NCOL, &YTOP, &XRIGHT, &DY, &DX});
      // Clamping comes before multiplying, or -5 rows by -5 columns would count as 25 nodes; 64
      // bits hold products such as 100000 * 100000.
      const std::int64_t nodes = std::max<std::int64_t>(NROW, 0) * std::max<std::int64_t>(NCOL, 0);
      if (nodes > budget.grid_nodes) return false;
    }
    float VALUE = 0, Y = 0, X = 0;
    for (std::int64_t n = 0; reader.read({&VALUE, &Y, &X}, /*end_branch=*/true);)
      if (++n > budget.data) return false;
  } catch (const RunFailure&) {
  }
  return true;
}

}  // namespace dk::test
