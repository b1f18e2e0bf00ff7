/*
 * Takes data to experimental variograms, a fitted model and a search for it. The values are
 * detrended and binned into lags, and the omnidirectional and directional points both go to the
 * fit, whose choice also decides which points the deck's model is scored on. Unless comparison is
 * off, the model chooser then starts again from the data as read, and its pick replaces the plain
 * fit as the kept model. The search is settled last because it depends on that model. Unusable
 * input ends in a ToolFailure that begins with the data's name.
 */
#include "variogram/analysis.h"

#include <cmath>

#include "base/number_text.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "variogram/report.h"
#include "variogram/residuals.h"

namespace dk::variogram {

using companion::ToolFailure;

Sample deck_sample(const DataSet& d, std::int32_t order, bool raw, std::string& note) {
  Sample s;
  s.x.assign(d.X.begin(), d.X.begin() + d.NDATA);
  s.y.assign(d.Y.begin(), d.Y.begin() + d.NDATA);
  s.z.assign(d.VALUE.begin(), d.VALUE.begin() + d.NDATA);
  if (raw) {
    note = "none (--raw): the values as they are";
  } else if (order < 0 || order > kMaxTrendOrder) {
    // An order out of range is no failure here: the values stay as read, and the note is what
    // tells the reader.
    note = "ISTAT " + std::to_string(order) + " is outside 0.." + std::to_string(kMaxTrendOrder) +
           ": the values as they are";
  } else {
    note = order == 0 ? "ISTAT 0: the values less their mean"
                      : "ISTAT " + std::to_string(order) +
                            ": residuals of a least-squares polynomial trend of order " +
                            std::to_string(order);
    // Order 0 takes this path too: the residuals of a constant trend are the values less their
    // mean.
    s.z = trend_residuals(s.x, s.y, s.z, order);
  }
  return s;
}

Analysis analyse(const AnalysisData& in, const Options& opt, bool with_map) {
  const std::string& name = in.name;
  if (in.data.NDATA < kMinData)
    throw ToolFailure(name + ": " + std::to_string(in.data.NDATA) +
                      " data; a variogram needs at least " + std::to_string(kMinData));
  Analysis a;
  const std::int32_t order = opt.drift.value_or(in.sp.ISTAT);
  a.sample = deck_sample(in.data, order, opt.raw, a.drift_note);
  if (opt.directions) a.dirs.angles = *opt.directions;
  else a.dirs.angles.assign(std::begin(kDefaultDirections), std::end(kDefaultDirections));
  a.dirs.tolerance = opt.tolerance.value_or(kDefaultTolerance);

  const LagPlan plan = plan_lags(a.sample, opt.cutoff, opt.width);
  // The negated comparison also refuses a cutoff that is NaN, which a plain test for <= 0 would
  // let through.
  if (!(plan.cutoff > 0))
    throw ToolFailure(name + ": all data at one place: no pair at a distance above 0");
  if (!(plan.lag_count <= kMaxLags))
    throw ToolFailure(name + ": lag width " + significant_text(plan.width, 6) + " gives " +
                      significant_text(plan.lag_count, 6) + " lags up to the cutoff " +
                      significant_text(plan.cutoff, 6) + "; at most " + std::to_string(kMaxLags));
  // The lag count can be within its limit while the width is tiny, if the cutoff is tiny too. A
  // width of 1e-310 has a reciprocal beyond the range of a double.
  if (!std::isfinite(1.0 / plan.width))
    throw ToolFailure(name + ": lag width " + significant_text(plan.width, 6) +
                      " is too small to work with");
  a.exp = compute_experimental(a.sample, plan, a.dirs,
                               {with_map, opt.threads, opt.all_pairs, opt.program});
  if (a.exp.all.pairs() == 0)
    throw ToolFailure(name + ": no pair of data within the cutoff " +
                      significant_text(plan.cutoff, 6));
  // Comes after the test on all pairs, so that a cutoff too short for any pair is reported as such
  // and not blamed on the first direction.
  for (const DirectionalVariogram& v : a.exp.directions)
    if (v.pairs() == 0)
      throw ToolFailure(name + ": direction " + v.label + " has no pair within the cutoff " +
                        significant_text(plan.cutoff, 6) + " (tolerance " +
                        angle_label(a.dirs.tolerance) + ")");

  // The pointers refer to elements of a.exp.directions, which must not be resized while they are
  // in use.
  std::vector<const DirectionalVariogram*> dir_ptrs;
  for (const DirectionalVariogram& v : a.exp.directions) dir_ptrs.push_back(&v);
  const std::vector<FitPoint> omni = fit_points({&a.exp.all});
  const std::vector<FitPoint> directional = fit_points(dir_ptrs);

  double mean = 0, var = 0;
  for (double z : a.sample.z) mean += z;
  mean /= static_cast<double>(a.sample.size());
  for (double z : a.sample.z) var += (z - mean) * (z - mean);
  // Divides by the number of data, not by one less: the values 1, 2, 3 give 2/3.
  var /= static_cast<double>(a.sample.size());

  FitSetup setup;
  setup.isotropic = opt.isotropic;
  setup.cutoff = plan.cutoff;
  setup.variance = var;
  setup.angles = a.dirs.angles;
  a.choice = choose_fit(omni, directional, setup);
  a.fit = a.choice.kept;

  const VariogramRecord& vg = in.vg;
  a.deck_model = {vg.NUGGET, vg.SILL, vg.RANGE, vg.ANGLE, vg.RATIO};
  a.fitted_directions = a.choice.anisotropic_kept;
  a.omni_points = omni;
  // Scored on the same set of points as the kept fit, so that the two weighted sums can be
  // compared.
  a.deck_wss = weighted_squares(a.deck_model, a.fitted_directions ? directional : omni);
  a.ISTAT = order;
  a.raw = opt.raw;
  a.deck_search = in.sp;
  const Candidate own{"deck", in.sp.ISTAT, in.vg, in.sp.NCLOSE, in.sp.RADIUS};
  if (opt.compare == Options::Compare::None) {
    const char* kind = a.fit.pure_nugget           ? "pure nugget"
                       : a.choice.anisotropic_kept ? "anisotropic"
                                                   : "isotropic";
    // The zeros are placeholders for NCLOSE and RADIUS: no name given here is "deck", so the
    // search step below fills them in.
    a.kept = {kind, order, deck_record(a.fit.model), 0, 0};
  } else {
    ChoiceSetup cs;
    // The deck's order takes precedence over a given one; with neither, cs.ISTAT stays unset and
    // the chooser tries several orders.
    if (opt.keep_drift) cs.ISTAT = in.sp.ISTAT;
    else if (opt.drift) cs.ISTAT = *opt.drift;
    if (opt.nclose) cs.NCLOSE = *opt.nclose;
    cs.isotropic = opt.isotropic;
    cs.deck = own;
    cs.cutoff = opt.cutoff;
    cs.width = opt.width;
    cs.tolerance = opt.tolerance;
    cs.directions = opt.directions;
    cs.threads = opt.threads;
    cs.progress = opt.progress;
    cs.name = name;
    a.chosen = choose_model(in.data, cs);
    a.kept = a.chosen->kept_candidate();
  }
  // The deck's candidate keeps the search it was read with. Any other gets the rule's search,
  // copied back into the candidate so that the two agree.
  if (a.kept.name == "deck") {
    a.search.NCLOSE = in.sp.NCLOSE;
    a.search.RADIUS = in.sp.RADIUS;
  } else {
    a.search = suggest_search(in.data, a.kept.vg, a.kept.ISTAT, opt.nclose.value_or(0));
    a.kept.NCLOSE = a.search.NCLOSE;
    a.kept.RADIUS = a.search.RADIUS;
  }
  return a;
}

Analysis analyse(const companion::DeckContents& deck, const Options& opt, bool with_map) {
  const std::string name = companion::quoted_name(deck.path);
  if (deck.IOPT != companion::kCrossValidation && deck.IOPT != companion::kGridEstimation)
    throw ToolFailure(name + ": IOPT " + std::to_string(deck.IOPT) +
                      " is neither 1 (cross-validation) nor 2 (grid): the deck holds no data");
  return analyse(AnalysisData{name, deck.data, deck.sp, deck.vg}, opt, with_map);
}

}  // namespace dk::variogram
