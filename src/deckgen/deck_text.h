// The text of a deck written from points: every number the shortest text the
// program reads back as the float meant, each parameter line with a short
// note after its values (the program's reader skips the rest of a line once
// a read has its values).
#pragma once

#include <optional>
#include <string>

#include "companion/origin_note.h"
#include "deck/readers.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk::deckgen {

struct DeckPlan {
  bool grid = true;  // else cross-validation
  VariogramRecord vg;
  std::string vg_note;
  std::int32_t NCLOSE = 0, ISTAT = 0;
  float RADIUS = 0;
  std::string radius_note;
  GridRecord grid_record;
  std::string grid_note;
  DataSet data;
  std::string data_note;  // the source, layer, field and CRS
  std::optional<companion::Origin> origin;
  std::string date;  // YYYY-MM-DD
};

std::string deck_text(const DeckPlan& p);

// Today in UTC, or the day of SOURCE_DATE_EPOCH when it is set, so that a
// deck can be made again byte for byte. A SOURCE_DATE_EPOCH that is no
// count of seconds since 1970 up to the year 9999 is ignored, with a
// `warning` said.
std::string today(std::string& warning);

}  // namespace dk::deckgen
