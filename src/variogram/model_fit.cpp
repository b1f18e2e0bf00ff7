/*
 * Turns experimental lags into weighted points, fits the nugget plus spherical model to them by
 * bounded minimization from a grid of starts, and decides which fit to keep. choose_fit fits the
 * omnidirectional points first and goes on to the directional ones only if shows_structure finds a
 * rise in that fit. The optimizer works on scaled parameters, which model_of turns back into deck
 * terms both inside the objective and for the final result. A Problem on fit_one's stack is the
 * only data shared with the optimizer's callback.
 */
#include "variogram/model_fit.h"

#include "base/number_text.h"
#include "model/anisotropic_distance.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace dk::variogram {
namespace {

// Spatial structure shows as a rise of the fitted omnidirectional model
// across the lags well beyond the scatter of the experimental points about
// it. Fits to white noise (800 points, 30 seeds) rise by at most 4.4 times
// that scatter, chasing the noise of the first lags; a field with a nugget
// of 80% of the sill rises by 4 to 27 times it.
constexpr double kMinRiseOverScatter = 5.0;

// What the callback needs to rebuild a model. pts is borrowed and must outlive the optimizer run;
// g scales NUGGET and SILL, cutoff scales RANGE, so that the parameters stay near 1 whatever the
// units of the deck.
struct Problem {
  const std::vector<FitPoint>* pts;
  bool isotropic;
  double g, cutoff;
};

// x[1] is the rise above the nugget, not the sill, so a lower bound of 0 on it is enough to keep
// SILL >= NUGGET. x[3] counts quarter turns and x[4] is sqrt(RATIO). With g = 2 and cutoff = 300,
// x = {0.1, 0.9, 0.5, 0.5, 2} gives NUGGET 0.2, SILL 2, RANGE 150, ANGLE 45, RATIO 4. An isotropic
// problem reads three entries only.
SphericalModel model_of(const Problem& p, const double* x) {
  SphericalModel m;
  m.NUGGET = x[0] * p.g;
  m.SILL = (x[0] + x[1]) * p.g;
  m.RANGE = x[2] * p.cutoff;
  if (!p.isotropic) {
    m.ANGLE = x[3] * 90.0;
    m.RATIO = x[4] * x[4];
  }
  return m;
}

// The gradient argument stays unused because BOBYQA needs no derivatives; a gradient-based
// algorithm would need it filled in.
double objective(unsigned, const double* x, double*, void* data) {
  const Problem& p = *static_cast<const Problem*>(data);
  return weighted_squares(model_of(p, x), *p.pts);
}

// The tolerances quoted in these texts are typed by hand and must follow the ones set in fit_one.
const char* reason(nlopt_result r) {
  switch (r) {
    case NLOPT_SUCCESS: return "stopped";
    case NLOPT_STOPVAL_REACHED: return "target value reached";
    case NLOPT_FTOL_REACHED: return "relative change of the sum of squares below 1e-10";
    case NLOPT_XTOL_REACHED: return "relative change of the parameters below 1e-8";
    case NLOPT_MAXEVAL_REACHED: return "evaluation limit reached";
    case NLOPT_MAXTIME_REACHED: return "time limit reached";
    case NLOPT_ROUNDOFF_LIMITED: return "stopped by roundoff";
    case NLOPT_FORCED_STOP: return "forced stop";
    case NLOPT_OUT_OF_MEMORY: return "out of memory";
    case NLOPT_INVALID_ARGS: return "invalid arguments";
    default: return "failed";
  }
}

// Reaching the evaluation limit is a positive code in NLopt, so a result can be usable and kept
// without counting as converged.
bool converged(nlopt_result r) {
  return r == NLOPT_SUCCESS || r == NLOPT_STOPVAL_REACHED || r == NLOPT_FTOL_REACHED ||
         r == NLOPT_XTOL_REACHED;
}

}  // namespace

double model_distance(const SphericalModel& m, double hx, double hy) {
  const double a = m.ANGLE * (std::numbers::pi / 180.0);
  const double c = std::cos(a), s = std::sin(a);
  return anisotropic_distance_double(c, s, m.RATIO, hx, hy);
}

double model_gamma(const SphericalModel& m, double hx, double hy) {
  const double d = model_distance(m, hx, hy);
  // Written as a negation so that a RANGE of 0 also gives SILL and never reaches the division. The
  // curve has no jump here: at d = RANGE the polynomial below equals 1.
  if (!(m.RANGE > d)) return m.SILL;
  const double r = d / m.RANGE;
  // For NUGGET 1, SILL 5 and half the range, r = 0.5 gives 0.75 - 0.0625 = 0.6875, so the result
  // is 1 + 4 * 0.6875 = 3.75.
  return m.NUGGET + (m.SILL - m.NUGGET) * (1.5 * r - 0.5 * r * r * r);
}

// Drops empty lags, which have no mean to fit, and lags at distance 0, whose weight would divide
// by zero. The pointers must not be null.
std::vector<FitPoint> fit_points(const std::vector<const DirectionalVariogram*>& vgs) {
  std::vector<FitPoint> pts;
  for (const DirectionalVariogram* v : vgs)
    for (const Lag& l : v->lags)
      if (l.pairs > 0 && l.distance > 0)
        pts.push_back({l.hx, l.hy, l.distance, l.semivariance, l.pairs});
  return pts;
}

double weighted_squares(const SphericalModel& m, const std::vector<FitPoint>& pts) {
  double sum = 0;
  for (const FitPoint& p : pts) {
    const double r = model_gamma(m, p.hx, p.hy) - p.gamma;
    sum += static_cast<double>(p.pairs) / (p.distance * p.distance) * r * r;
  }
  return sum;
}

// Without points, or when every start fails, wss comes back infinite, which choose_fit tests
// before it trusts an anisotropic fit.
FitResult fit_one(const std::vector<FitPoint>& pts, const FitSetup& setup) {
  FitResult best;
  best.wss = std::numeric_limits<double>::infinity();
  if (pts.empty()) return best;

  // The best constant, and the levels that the starts come from.
  double wsum = 0, wg = 0, nearest = pts[0].distance, farthest = 0;
  for (const FitPoint& p : pts) {
    const double w = static_cast<double>(p.pairs) / (p.distance * p.distance);
    wsum += w;
    wg += w * p.gamma;
    nearest = std::min(nearest, p.distance);
    farthest = std::max(farthest, p.distance);
  }
  // The weighted mean is the constant with the least weighted squares: values 3 and 6 with weights
  // 2 and 1 give 4.
  const double flat = wg / wsum;
  best.flat_model = {flat, flat, setup.cutoff, 0, 1};
  best.flat_wss = weighted_squares(best.flat_model, pts);

  // Pair-weighted means over the nearest fifth and the farthest third of the distance span. For
  // distances 10 to 70 these are the points up to 22 and from 50 on. The nearest and farthest
  // points always qualify, so neither count is 0.
  double near_sum = 0, near_n = 0, far_sum = 0, far_n = 0;
  for (const FitPoint& p : pts) {
    const double n = static_cast<double>(p.pairs);
    if (p.distance <= nearest + (farthest - nearest) / 5) near_sum += n * p.gamma, near_n += n;
    if (p.distance >= farthest - (farthest - nearest) / 3) far_sum += n * p.gamma, far_n += n;
  }
  const double g = setup.variance > 0 ? setup.variance : (flat > 0 ? flat : 1.0);
  // The floor keeps the starting sill above 0 when the far semivariances are all 0; near0 is
  // capped so that the nugget start cannot exceed the sill.
  const double sill0 = std::max(far_sum / far_n, 1e-6 * g) / g;
  const double near0 = std::min(near_sum / near_n / g, sill0);

  Problem prob{&pts, setup.isotropic, g, setup.cutoff};
  const unsigned dim = setup.isotropic ? 3 : 5;
  std::vector<double> angles = setup.angles;
  if (angles.empty()) angles = {0, 45, 90, 135};
  if (setup.isotropic) angles = {0};
  const double ratio_starts_aniso[] = {1.0, 2.0};
  const std::vector<double> q_starts =
      setup.isotropic
          ? std::vector<double>{1.0}
          : std::vector<double>(std::begin(ratio_starts_aniso), std::end(ratio_starts_aniso));

  nlopt_result best_code = NLOPT_FAILURE;
  bool have = false;
  // Every combination is tried because the sum of squares can have several local minima: 2 * 3 = 6
  // starts when isotropic, 48 with four angles and two ratios.
  for (double nug_share : {0.0, 0.5})
    for (double range_share : {1.0 / 3, 2.0 / 3, 1.0})
      for (double angle : angles)
        for (double q : q_starts) {
          const double nug = nug_share * near0;
          double x[5] = {nug, std::max(sill0 - nug, 1e-3), range_share, angle / 90.0, q};
          // The angle may move a quarter turn either way from its start, which covers every
          // direction. RATIO >= 1 makes ANGLE the direction of the longer range. With three
          // parameters the optimizer ignores the last two entries.
          double lo[5] = {0, 0, 1e-3, angle / 90.0 - 1, 1};
          double hi[5] = {10, 10, kMaxRangeOverCutoff, angle / 90.0 + 1, std::sqrt(kMaxRatio)};
          nlopt_opt opt = nlopt_create(NLOPT_LN_BOBYQA, dim);
          nlopt_set_lower_bounds(opt, lo);
          nlopt_set_upper_bounds(opt, hi);
          nlopt_set_min_objective(opt, objective, &prob);
          nlopt_set_ftol_rel(opt, 1e-10);
          nlopt_set_xtol_rel(opt, 1e-8);
          nlopt_set_maxeval(opt, 20000);
          double f = 0;
          const nlopt_result code = nlopt_optimize(opt, x, &f);
          nlopt_destroy(opt);
          ++best.starts;
          // Failed starts are left out of the comparison but remain counted in best.starts.
          if (code < 0 || !std::isfinite(f)) continue;
          if (!have || f < best.wss) {
            have = true;
            best.wss = f;
            best.model = model_of(prob, x);
            best_code = code;
            // The small relative margin catches an optimizer that stops just short of the bound:
            // 1.24999875 already counts as 1.25.
            best.range_at_bound = x[2] >= hi[2] * (1 - 1e-6);
            best.ratio_at_bound = !setup.isotropic && x[4] >= hi[4] * (1 - 1e-6);
          }
        }
  best.converged = have && converged(best_code);
  // If no start succeeded, best_code still holds NLOPT_FAILURE and the text is "failed".
  best.stop_reason = reason(best_code);
  if (!have) return best;
  best.model.ANGLE = setup.isotropic ? 0.0 : fold_half_turn(best.model.ANGLE);

  return best;
}

bool shows_structure(const FitResult& iso, const std::vector<FitPoint>& omni) {
  if (!(iso.model.SILL > 0) || omni.empty()) return false;
  double lo = iso.model.SILL, hi = 0, n = 0, squares = 0;
  for (const FitPoint& p : omni) {
    const double g = model_gamma(iso.model, p.hx, p.hy);
    lo = std::min(lo, g);
    hi = std::max(hi, g);
    n += static_cast<double>(p.pairs);
    squares += static_cast<double>(p.pairs) * (p.gamma - g) * (p.gamma - g);
  }
  // The scatter is the pair-weighted root mean square residual. A model rising from 2 to 8 over a
  // scatter of 1 passes, as 6 > 5; a rise from 2 to 6 does not.
  return hi - lo > kMinRiseOverScatter * std::sqrt(squares / n);
}

FitChoice choose_fit(const std::vector<FitPoint>& omni, const std::vector<FitPoint>& directional,
                     const FitSetup& setup) {
  FitChoice c;
  FitSetup iso_setup = setup;
  iso_setup.isotropic = true;
  c.isotropic = fit_one(omni, iso_setup);
  c.anisotropic.wss = std::numeric_limits<double>::infinity();
  if (!shows_structure(c.isotropic, omni)) {
    FitResult& f = c.isotropic;
    f.pure_nugget = true;
    // The fitted model must be saved before the next line overwrites it with the constant.
    f.structured = f.model;
    f.model = f.flat_model;
    f.wss = f.flat_wss;
    f.range_at_bound = false;
    c.kept = f;
    c.why = "pure nugget: the omnidirectional variogram shows no spatial structure";
    return c;
  }
  c.kept = c.isotropic;
  if (setup.isotropic) {
    c.why = "isotropic, as asked (--isotropic)";
    return c;
  }
  c.anisotropic_tried = true;
  c.anisotropic = fit_one(directional, setup);
  // The isotropic model is fitted again to the directional points, since sums of squares over
  // different points cannot be compared.
  c.isotropic_directional_wss = fit_one(directional, iso_setup).wss;
  c.directional_points = directional.size();
  // Five points or fewer could be matched by the five parameters alone, which would make the share
  // meaningless.
  if (!std::isfinite(c.anisotropic.wss) || directional.size() <= 5) {
    c.why = "isotropic: the directional variograms have too few points for the anisotropic fit";
    return c;
  }
  // A sum of 3.2 against 8 gives 0.4 and keeps the anisotropic model. If the isotropic sum is
  // already 0, the share is set to 1 and the isotropic model stays.
  c.share = c.isotropic_directional_wss > 0 ? c.anisotropic.wss / c.isotropic_directional_wss : 1.0;
  c.anisotropic_kept = c.share <= kMaxAnisotropicShareOfSS;
  const std::string test =
      "its weighted SS on the " + std::to_string(directional.size()) + " directional points is " +
      significant_text(c.share, 3) + " of the isotropic model's, " +
      (c.anisotropic_kept ? "at most " : "above ") + significant_text(kMaxAnisotropicShareOfSS, 3);
  if (c.anisotropic_kept) {
    c.kept = c.anisotropic;
    c.why = "anisotropic: " + test;
  } else {
    c.why = "isotropic: the anisotropic fit is not supported (" + test + ")";
  }
  return c;
}

FitResult fit_variogram(const std::vector<FitPoint>& omni, const std::vector<FitPoint>& directional,
                        const FitSetup& setup) {
  return choose_fit(omni, directional, setup).kept;
}

}  // namespace dk::variogram
