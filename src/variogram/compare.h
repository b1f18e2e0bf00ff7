// Cross-validation of candidate models through the program's own engine:
// each datum estimated from the others with a candidate's variogram and
// search, the figures over the data it estimates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "companion/deck_input.h"
#include "variogram/analysis.h"
#include "runs/engine.h"
#include "runs/jackknife.h"

namespace dk::vario {

struct Candidate {
  std::string name;      // "deck", "isotropic", "anisotropic"
  VariogramRecord vg;    // as the deck reads it, ANGLE in degrees
  std::int32_t NCLOSE = 0;
  float RADIUS = 0;
  bool kept = false;     // the model the fit keeps
};

struct CandidateScore {
  JackknifeTable table{0};   // the engine's floats, zeros where not estimated
  std::vector<unsigned char> estimated;  // per datum
  std::int32_t count = 0;    // data estimated
  std::int32_t singular = 0; // data whose system was singular
  // Over the estimated data, with the program's summary arithmetic: mean
  // error, mean squared error, mean squared standardized error (error^2 /
  // variance, the jackknife term).
  float ME = 0, MSE = 0, MSSE = 0;
  float common_MSE = 0;      // over the data every candidate estimates
  std::string failure;       // the run's failure as one line, or empty
};

struct Comparison {
  std::int32_t NDATA = 0;
  std::vector<Candidate> candidates;
  std::vector<CandidateScore> scores;
  std::int32_t common = 0;   // data every candidate estimates
  int favoured = -1;         // candidate index, -1: none
  std::string verdict;       // one sentence
};

// The candidates of an analysis, each with its search: the deck's model with
// the deck's search, and the kept fit with the one suggested for it; `all`
// adds the fit not kept (the isotropic or the anisotropic one).
std::vector<Candidate> candidates_of(const Analysis& a, const tool::DeckContents& deck, bool all);

// Runs the cross-validation of the deck's data for each candidate. The
// drift scale is the data's maxima, as the program's cross-validation takes
// it (for a grid deck too).
Comparison compare_candidates(const tool::DeckContents& deck, const std::vector<Candidate>& cands,
                              const Engine& engine);

std::string comparison_text(const Comparison& c);

// report_text, followed by the comparison where `opt` asks for it (by
// default for decks of at most kMaxDataForDefaultComparison data).
std::string report_with_comparison(const Analysis& a, const tool::DeckContents& deck,
                                   const Options& opt);

}  // namespace dk::vario
