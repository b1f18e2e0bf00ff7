// A deck read for a companion command, with the program's own reader, so
// that the mode, the parameters, the grid record and the data are exactly
// what a run of the deck works on.
#pragma once

#include <cstdint>
#include <string>

#include "base/failure.h"
#include "companion/origin_note.h"
#include "deck/readers.h"
#include "deck/run_mode.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk::companion {

using dk::kCrossValidation;
using dk::kGridEstimation;

struct DeckContents {
  std::string path;        // as given on the command line
  std::int32_t IOPT = 0;   // kCrossValidation, kGridEstimation, or neither
  VariogramRecord vg;      // as read: ANGLE in degrees
  SearchParams sp;         // NCLOSE, RADIUS, ISTAT, NMIN as the reader leaves them
  GridRecord grid;         // grid decks only
  DataSet data;            // datum i at index i - 1
  DataMaxima data_extent;  // the data's largest x and y, as the reader finds them
  // From the note after IOPT (driftkrig-deck --origin): the deck's
  // coordinates are relative to it. (0, 0) when the deck names none.
  Origin origin;
  // From the note on the first data line (driftkrig-deck): the data's
  // coordinate system, "" when the deck names none.
  std::string crs;
};

// Reads the whole deck; a deck of neither mode is read up to IOPT only, as a
// run would. The deck is opened read-only and never created. A missing or
// unreadable deck or a read failure throws ToolFailure with one line, such
// as "deck.dat: run-time error F6103: READ(deck.dat): invalid real".
DeckContents load_deck(const std::string& path);
// The same for a deck already read into memory (`bytes`, named `path`): an
// input such as a pipe cannot be opened a second time.
DeckContents load_deck_bytes(const std::string& path, std::string bytes);

}  // namespace dk::companion
