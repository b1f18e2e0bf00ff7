// The model chooser: of the drift orders, variogram models and searches a
// user may give the program, the one its own leave-one-out scores best.
//
// Candidates: for each drift order ISTAT 0, 1, 2 (and 3 where there are at
// least kMinDataForCubic data; with NCLOSE fixed, those whose NMIN is below
// it), or the one order fixed, the pure nugget,
// the isotropic fit to the omnidirectional variogram of that order's trend
// residuals and the anisotropic fit to their directional variograms (unless
// isotropic only); each with the search of the one search rule
// (search_fit.h); and the deck's own model and search as they are, where
// there is a deck. Then, for the kCvSearchedOrders orders whose best
// candidate scores best, the isotropic and (where its fit was eligible) the
// anisotropic model refined by the cross-validation itself (cv_search.h),
// "isotropic, refined" and "anisotropic, refined".
//
// Score: each candidate cross-validates the data by the program's engine
// (every datum, or for more than kMaxCrossValidated data every step-th
// datum, estimated from all the others). A candidate is eligible where it
// estimates at least kMinEstimatedShare of them; its score is the mean
// squared error over the data that every eligible candidate estimates.
//
// Kept: of the eligible candidates whose score is within kNoiseMargin of
// the best, the first by: fewest drift terms, then isotropic, anisotropic,
// pure nugget last (its flat kriging variance says nothing about where the
// data are); among equals the lower score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/dataset.h"
#include "variogram/compare.h"
#include "variogram/model_fit.h"

namespace dk::variogram {

inline constexpr int kMinData = 10;
inline constexpr std::int32_t kMinDataForCubic = 100;
inline constexpr double kMinEstimatedShare = 0.95;
inline constexpr double kNoiseMargin = 0.02;
// Above these counts the fits take every step-th datum, and so does the
// cross-validation (of the targets; the neighbours are all the data).
inline constexpr std::int64_t kMaxFitData = 10000;
inline constexpr std::int64_t kMaxCrossValidated = 20000;
inline constexpr int kCvSearchedOrders = 2;

struct ChoiceSetup {
  std::optional<std::int32_t> ISTAT;   // the drift order, fixed
  std::optional<std::int32_t> NCLOSE;  // fixed, else the search rule's default per order
  bool isotropic = false;              // no anisotropic candidates
  std::optional<Candidate> deck;       // the deck's own model and search
  std::optional<double> cutoff, width, tolerance;  // the lags, as driftkrig-variogram takes them
  std::optional<std::vector<double>> directions;
  int threads = 0;            // 0: every CPU the process may run on
  bool progress = false;      // a progress line on a terminal's standard error
  std::string name = "data";  // what messages call the data
};

// The fits to one drift order's residuals.
struct OrderFit {
  std::int32_t ISTAT = 0;
  FitResult isotropic, anisotropic;  // anisotropic.wss infinite when not tried
  bool anisotropic_tried = false;
  double cutoff = 0;
  bool trend_left = false;  // the variogram still rises at the cutoff (RANGE at its bound)
};

struct ModelChoice {
  std::int32_t NDATA = 0;
  std::int64_t fit_step = 1;  // the fits take every fit_step-th datum
  std::int64_t fit_data = 0;  // that many
  std::vector<OrderFit> orders;
  Comparison comparison;    // the candidates and their scores
  std::vector<double> wss;  // per candidate its fit's weighted SS (NaN: the deck's and
                            // the cross-validated ones, not fits)
  std::vector<unsigned char> eligible;
  std::int32_t needed = 0;   // data a candidate must estimate to be eligible
  int best = -1, kept = -1;  // candidate indices
  std::string why;           // one sentence naming the kept candidate
  const Candidate& kept_candidate() const {
    return comparison.candidates[static_cast<std::size_t>(kept)];
  }
};

// `data` in the deck's terms (floats, as driftkrig reads them). Throws
// ToolFailure ("NAME: ...") for fewer than kMinData data, data at one place,
// or where no candidate can be kept (naming a fit beyond a deck's floats,
// where one was left out for that).
ModelChoice choose_model(const DataSet& data, const ChoiceSetup& setup);

// "ISTAT 1 isotropic (NCLOSE 20, RADIUS 310.5)".
std::string candidate_label(const Candidate& c);

}  // namespace dk::variogram
