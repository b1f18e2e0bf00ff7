// From data (or a deck's) to experimental variograms and the fitted model.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "companion/deck_input.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "variogram/chooser.h"
#include "variogram/compare.h"
#include "variogram/experimental.h"
#include "variogram/model_fit.h"
#include "variogram/options.h"
#include "variogram/search_fit.h"

namespace dk::variogram {

struct Analysis {
  std::string drift_note;  // how the values were detrended
  Sample sample;
  DirectionSet dirs;
  Experimental exp;
  SphericalModel deck_model;  // the deck's record, ANGLE in degrees
  // The fit to the lags shown; for a pure nugget the flat level with RANGE
  // the cutoff (it has no effect when NUGGET = SILL) and an isotropic search.
  FitResult fit;
  FitChoice choice;                   // the fits to the lags shown, and the plain rule's pick
  bool fitted_directions = false;     // else the omnidirectional variogram
  double deck_wss = 0;                // the deck's model on the fitted points
  std::vector<FitPoint> omni_points;  // the omnidirectional variogram's, as fitted
  std::int32_t ISTAT = 0;             // the drift order of the lags shown
  bool raw = false;                   // --raw: no trend removed
  SearchParams deck_search;           // as the program derives it from the deck
  // The model chooser's work (unless --no-compare), and what is kept: its
  // candidate, or without it the plain fit with the rule's search.
  std::optional<ModelChoice> chosen;
  Candidate kept;
  SearchSuggestion search;  // the rule's search for `kept` (unless the deck's own is kept)
};

// The data analysed, with what a deck gives beside them: the drift order
// (sp.ISTAT, unless --drift), and the model and search that stand as the
// deck's own candidate.
struct AnalysisData {
  std::string name;  // what failures begin with (a deck's quoted path)
  DataSet data;
  SearchParams sp;
  VariogramRecord vg;
};

// The values the variogram is computed on (the residuals of drift order
// `order`), and what was done to them.
Sample deck_sample(const DataSet& data, std::int32_t order, bool raw, std::string& note);

// Throws ToolFailure for too few data, no pair within the cutoff or a
// direction without pairs, or where no candidate can be kept.
Analysis analyse(const AnalysisData& in, const Options& opt, bool with_map);

// The same on a deck's data; a deck that holds none (IOPT neither 1 nor 2)
// is refused first.
Analysis analyse(const companion::DeckContents& deck, const Options& opt, bool with_map);

}  // namespace dk::variogram
