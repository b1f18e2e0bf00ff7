// From a deck's data to experimental variograms and the fitted model.
#pragma once

#include <string>
#include <vector>

#include "companion/deck_input.h"
#include "variogram/experimental.h"
#include "variogram/model_fit.h"
#include "variogram/options.h"
#include "variogram/search_fit.h"

namespace dk::vario {

inline constexpr int kMinData = 10;

struct Analysis {
  std::string drift_note;  // how the values were detrended
  Sample sample;
  DirectionSet dirs;
  Experimental exp;
  SphericalModel deck_model;  // the deck's record, ANGLE in degrees
  // The fit; for a pure nugget the flat level with RANGE the cutoff (it has
  // no effect when NUGGET = SILL) and an isotropic search.
  FitResult fit;
  FitChoice choice;  // the candidates, and why `fit` was kept
  bool fitted_directions = false;  // else the omnidirectional variogram
  double deck_wss = 0;        // the deck's model on the fitted points
  std::int32_t ISTAT = 0;     // the deck's drift order
  bool raw = false;           // --raw: no trend removed
  SearchParams deck_search;   // as the program derives it from the deck
  SearchSuggestion search;    // the search that goes with `fit`
};

// The values the variogram is computed on, and what was done to them.
Sample deck_sample(const tool::DeckContents& deck, bool raw, std::string& note);

// Throws ToolFailure for too few data, no pair within the cutoff or a
// direction without pairs.
Analysis analyse(const tool::DeckContents& deck, const Options& opt, bool with_map);

// The deck's model fitted by default (every option at its default): the
// model kept and the search suggested for it, as the deck reads them.
struct DeckModelFit {
  VariogramRecord vg;       // ANGLE in degrees
  SearchSuggestion search;  // NCLOSE and RADIUS
  std::string why;          // which model was kept and why
  std::string kept;         // "isotropic", "anisotropic" or "pure nugget"
  std::string drift_note;   // how the values were detrended
};
// Notes on standard error (a variogram from a subset of the data, the
// progress of its pairs) begin with `program`; none where it is null.
DeckModelFit fit_deck_model(const tool::DeckContents& deck, const char* program = nullptr);

}  // namespace dk::vario
