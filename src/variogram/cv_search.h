// A structured model found by the leave-one-out itself. The least-squares
// fit weighs the variogram's correlated points; the kriging estimate depends
// only on the nugget's share of the sill and on the range (the sill scales
// the variance, not the weights). So from a fit those two are searched, the
// sill, ANGLE and RATIO as fitted, each trial model with the one search
// rule's NCLOSE and RADIUS and scored by the chooser's own cross-validation
// (compare_candidates) on the same data.
//
// The search: the start and a coarse grid of kCoarseShares times
// kCoarseRangeFactors of the start's range, then from the best of them a
// compass search (share up and down by kFirstShareStep, range times and over
// kFirstRangeFactor; to the best that improves, else both steps halved, the
// factor's root) of at most kCompassHalvings halvings and kMaxTrials trials
// in all. Shares stay in [0, kMaxShare], ranges within kMaxRangeSpan of the
// start's either way. A trial that fails or estimates fewer than `needed`
// data is not taken; ties go to the earlier trial. Last, NUGGET and SILL of
// the best are scaled by its mean squared standardized error (the weights
// stay, the kriging variance scales with them) so that the variance fits the
// errors, and that model is scored once more; it replaces the best only
// where its MSE is within kScaledMseSlack of the best's (the estimates are
// the same in exact arithmetic, not always in the floats of an ill
// conditioned system).
#pragma once

#include <cstdint>
#include <string>

#include "model/dataset.h"
#include "runs/engine_settings.h"
#include "runs/progress_line.h"
#include "variogram/compare.h"
#include "variogram/model_fit.h"

namespace dk::variogram {

inline constexpr double kCoarseShares[] = {0.1, 0.5, 0.9};
inline constexpr double kCoarseRangeFactors[] = {0.5, 1.0, 2.0};
inline constexpr double kFirstShareStep = 0.1;
inline constexpr double kFirstRangeFactor = 1.41421356237309515;  // sqrt(2)
inline constexpr int kCompassHalvings = 2;
inline constexpr int kMaxTrials = 18;
inline constexpr double kMaxShare = 0.98;
inline constexpr double kMaxRangeSpan = 8.0;
inline constexpr double kScaledMseSlack = 1e-3;

// The candidate of `model` for drift order ISTAT with the search rule's
// NCLOSE (or `NCLOSE`, where not 0) and RADIUS. Throws ToolFailure for a
// model beyond a deck's floats.
Candidate rule_candidate(const DataSet& data, std::string name, std::int32_t ISTAT,
                         const SphericalModel& model, std::int32_t NCLOSE);

struct CvSearchSetup {
  std::int64_t step = 1;             // every step-th datum cross-validated
  std::int32_t needed = 0;           // data a trial must estimate to be taken
  std::int32_t NCLOSE = 0;           // fixed, 0: the rule's per order
  ProgressLine* progress = nullptr;  // told the data done, counted on in `done`
};

struct CvSearchResult {
  Candidate best;         // named as asked
  bool found = false;     // some trial was taken
  CandidateScore score;   // its cross-validation, as compare_candidates gives it
  int trials = 0;         // models cross-validated
  std::int64_t done = 0;  // data done by the trials, for a progress line
};

// At most kMaxTrials + 1 models; `done` is the progress line's count before.
CvSearchResult cv_search(const DataSet& data, const std::string& name, std::int32_t ISTAT,
                         const SphericalModel& start, const EngineSettings& engine,
                         const CvSearchSetup& setup, std::int64_t done = 0);

}  // namespace dk::variogram
