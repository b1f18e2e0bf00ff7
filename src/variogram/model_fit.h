// The deck's variogram model, nugget plus spherical with geometric
// anisotropy, and its weighted least-squares fit to experimental variograms.
#pragma once

#include <string>
#include <vector>

#include "variogram/experimental.h"

namespace dk::variogram {

// In the deck's own terms: SILL is the total sill, RANGE the range along
// ANGLE (degrees counterclockwise from the x axis), and the distance of a lag
// vector is sqrt(u^2 + RATIO v^2) with u along ANGLE and v across it, so the
// range across is RANGE / sqrt(RATIO).
struct SphericalModel {
  double NUGGET = 0, SILL = 0, RANGE = 0, ANGLE = 0, RATIO = 1;
};

double model_distance(const SphericalModel& m, double hx, double hy);
// NUGGET at distance 0, as the deck's model gives it.
double model_gamma(const SphericalModel& m, double hx, double hy);

// One experimental value the model is fitted to, at its lag's mean vector,
// with the weight pairs / distance^2.
struct FitPoint {
  double hx, hy, distance, gamma;
  std::int64_t pairs;
};

std::vector<FitPoint> fit_points(const std::vector<const DirectionalVariogram*>& vgs);
double weighted_squares(const SphericalModel& m, const std::vector<FitPoint>& pts);

struct FitResult {
  SphericalModel model;
  SphericalModel flat_model;  // the best constant: NUGGET = SILL
  SphericalModel structured;  // for a pure nugget: the structured fit set aside
  double wss = 0;             // weighted sum of squares at the model
  double flat_wss = 0;        // of the best constant (a pure nugget)
  bool converged = false;     // the best start's optimizer stopped on a tolerance
  std::string stop_reason;    // as the optimizer gives it
  bool pure_nugget = false;   // no spatial structure: NUGGET = SILL, range meaningless
  int starts = 0;
  bool range_at_bound = false;  // RANGE at kMaxRangeOverCutoff cutoffs
  bool ratio_at_bound = false;  // RATIO at kMaxRatio
};

struct FitSetup {
  bool isotropic = false;      // RATIO 1, ANGLE 0
  double cutoff = 0;           // bounds and starts for RANGE
  double variance = 0;         // of the sample, the scale of NUGGET and SILL
  std::vector<double> angles;  // starting angles (the directions)
};

// Weighted least squares, bounded: 0 <= NUGGET <= SILL, RANGE > 0 (at most
// kMaxRangeOverCutoff cutoffs), 1 <= RATIO <= kMaxRatio; several starts, the
// best kept. ANGLE comes back in [0, 180). The lags show a range up to about
// the cutoff; beyond it a fit only extrapolates, so RANGE stops a little
// past it.
inline constexpr double kMaxRangeOverCutoff = 1.25;
inline constexpr double kMaxRatio = 400.0;  // a minor range of 1/20 of the major
FitResult fit_one(const std::vector<FitPoint>& pts, const FitSetup& setup);

// Whether an isotropic fit to the omnidirectional variogram shows spatial
// structure: its rise across the lags well beyond the scatter of the points
// about it. The directional variograms, with fewer pairs each, are not
// asked: a fit with five parameters finds structure in their noise.
bool shows_structure(const FitResult& iso, const std::vector<FitPoint>& omni);

// The anisotropic model is kept only where the directional variograms
// support it: fitted to the same directional points as the best isotropic
// model, its two extra parameters (ANGLE, RATIO) must bring the weighted SS
// down to at most kMaxAnisotropicShareOfSS of the isotropic one's. The
// points of a variogram are strongly correlated, so an F test's threshold
// does not hold. Isotropic fields (800 points in a square of 3 ranges, 36
// seeds) gave shares above 0.5 on 32 seeds and 0.32 to 0.46 on 4, with
// fitted RATIOs up to 5.6; fields of RATIO 9 gave 0.14 to 0.46 (18 seeds),
// of RATIO 4 from 0.18 to 0.78 (below 0.5 on 12 of 18).
inline constexpr double kMaxAnisotropicShareOfSS = 0.5;

struct FitChoice {
  FitResult kept;         // the model to paste
  FitResult isotropic;    // fitted to the omnidirectional variogram (or the pure nugget)
  FitResult anisotropic;  // fitted to the directional ones; wss infinite when not tried
  double isotropic_directional_wss = 0;  // the best isotropic model on the directional points
  double share = 1;  // SS of the anisotropic over that of the isotropic on the directional points
  std::size_t directional_points = 0;
  bool anisotropic_tried = false, anisotropic_kept = false;
  std::string why;  // one sentence: which model was kept and why
};

// The isotropic fit to `omni`; without structure the pure nugget (the
// best constant) in its place; otherwise, unless `setup.isotropic`, the
// anisotropic fit to `directional` as well, kept by the test above.
FitChoice choose_fit(const std::vector<FitPoint>& omni, const std::vector<FitPoint>& directional,
                     const FitSetup& setup);

// choose_model's kept fit.
FitResult fit_variogram(const std::vector<FitPoint>& omni, const std::vector<FitPoint>& directional,
                        const FitSetup& setup);

}  // namespace dk::variogram
