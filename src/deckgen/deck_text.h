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
  std::optional<tool::Origin> origin;
  std::string date;       // YYYY-MM-DD
};

std::string deck_text(const DeckPlan& p);

// Today in UTC, or the day of SOURCE_DATE_EPOCH when it is set, so that a
// deck can be made again byte for byte. A SOURCE_DATE_EPOCH that is no
// count of seconds since 1970 up to the year 9999 is ignored, with a
// `warning` said.
std::string today(std::string& warning);

// RADIUS such that about twice NCLOSE data fall within it on average: the
// points' mean density over their bounding box, in the anisotropic distance
// of RATIO (an ellipse of area pi R^2 / sqrt(RATIO)); along a line, NCLOSE
// spacings; 1 for a single location. Rounded up to three digits.
double default_radius(const DataSet& d, std::int32_t nclose, float ratio);

}  // namespace dk::deckgen
