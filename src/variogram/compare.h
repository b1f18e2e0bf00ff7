// Cross-validation of candidate models through the program's own engine:
// each datum estimated from the others with a candidate's drift order,
// variogram and search, the figures over the data it estimates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/dataset.h"
#include "model/variogram.h"
#include "runs/engine_settings.h"
#include "runs/jackknife.h"
#include "runs/progress_line.h"

namespace dk::variogram {

struct Candidate {
  std::string name;  // "deck", "pure nugget", "isotropic", "anisotropic"
  std::int32_t ISTAT = 0;
  VariogramRecord vg;  // as the deck reads it, ANGLE in degrees
  std::int32_t NCLOSE = 0;
  float RADIUS = 0;
};

struct CandidateScore {
  JackknifeTable table{
      0};  // per datum cross-validated: the engine's floats, zeros where not estimated
  std::vector<unsigned char> estimated;  // per datum cross-validated
  std::int32_t count = 0;                // data estimated
  std::int32_t singular = 0;             // data whose system was singular
  // Over the estimated data, with the program's summary arithmetic: mean
  // error, mean squared error, mean squared standardized error (error^2 /
  // variance, the jackknife term).
  float ME = 0, MSE = 0, MSSE = 0;
  float common_MSE = 0;  // over the data every candidate in `common` estimates
  std::string failure;   // the run's failure as one line, or empty
};

struct Comparison {
  std::int32_t NDATA = 0;
  std::int64_t step = 1;     // every step-th datum is cross-validated
  std::int32_t targets = 0;  // data cross-validated: 1, 1 + step, ...
  std::vector<Candidate> candidates;
  std::vector<CandidateScore> scores;
  std::int32_t common = 0;  // data every candidate in the common set estimates
};

// Runs the cross-validation of every step-th datum (each estimated from all
// the others) for each candidate; the drift scale is the data's maxima, as
// the program's cross-validation takes it. The search parameters are those
// the program derives from the candidate's NCLOSE, RADIUS and ISTAT.
// `progress` (optional) is told the data done over all candidates, counted
// on from `done_before` (the data done by earlier calls of one choice).
Comparison compare_candidates(const DataSet& data, const std::vector<Candidate>& cands,
                              const EngineSettings& engine, std::int64_t step = 1,
                              ProgressLine* progress = nullptr, std::int64_t done_before = 0);

// Whether a candidate's run succeeded and estimated at least `needed` (and
// at least one) of the data.
bool estimates_enough(const CandidateScore& s, std::int32_t needed);

// The common MSE of each candidate over the data that every candidate with
// in_common[i] set estimates (the others' common_MSE stays 0).
void score_common(Comparison& c, const std::vector<unsigned char>& in_common);

}  // namespace dk::variogram
