/*
 * Picks a variogram model by fitting candidates for each drift order and cross-validating them.
 * The fits run on a thinned sample; the comparison takes its own step through the data. A first
 * round scores the fitted candidates, a second searches on from those of the best orders and
 * appends what it finds, and only then is one kept from the whole list. The ModelChoice carries
 * the state between the steps: candidates, scores and wss are parallel lists, so whatever joins
 * one must join the others. If no candidate can be kept, the caller gets a ToolFailure.
 */
#include "variogram/chooser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "base/number_text.h"
#include "base/fd_sink.h"
#include "companion/cli.h"
#include "companion/deck_number.h"
#include "variogram/cv_search.h"
#include "variogram/report.h"
#include "variogram/residuals.h"
#include "variogram/search_fit.h"

namespace dk::variogram {
namespace {

using companion::ToolFailure;

// The fits' sample: every step-th datum, as doubles of the deck's floats.
Sample fit_sample(const DataSet& d, std::int64_t step) {
  Sample s;
  // The step must be at least 1, or the loop would not end. Datum 0 is taken at any step, so data
  // that are not empty give a sample that is not empty.
  for (std::int64_t k = 0; k < d.NDATA; k += step) {
    const auto i = static_cast<std::size_t>(k);
    s.x.push_back(d.X[i]);
    s.y.push_back(d.Y[i]);
    s.z.push_back(d.VALUE[i]);
  }
  return s;
}

// Divides by the number of values, so 1 and 3 give 1; an empty list would give NaN.
double variance_of(const std::vector<double>& z) {
  double mean = 0, var = 0;
  for (double v : z) mean += v;
  mean /= static_cast<double>(z.size());
  for (double v : z) var += (v - mean) * (v - mean);
  return var / static_cast<double>(z.size());
}

// Fits one drift order: the isotropic model to the omnidirectional points and, if allowed, the
// anisotropic one to the directional points. A lag plan that cannot be used is no failure here;
// the order is then left with a flat level.
OrderFit fit_order(const Sample& raw, std::int32_t ISTAT, const ChoiceSetup& setup,
                   const DirectionSet& dirs) {
  OrderFit o;
  o.ISTAT = ISTAT;
  // Infinity stands for no fit, so an order whose anisotropic fit is skipped is not taken for one
  // with a perfect score.
  o.anisotropic.wss = std::numeric_limits<double>::infinity();
  // Works on a copy, since the next order needs the values with no trend removed.
  Sample s = raw;
  s.z = trend_residuals(s.x, s.y, s.z, ISTAT);
  const double var = variance_of(s.z);
  const LagPlan plan = plan_lags(s, setup.cutoff, setup.width);
  o.cutoff = plan.cutoff;
  FitSetup fs;
  fs.isotropic = true;
  fs.cutoff = plan.cutoff;
  fs.variance = var;
  fs.angles = dirs.angles;
  std::vector<FitPoint> omni, directional;
  // The limits that analyse() refuses with a message only skip the binning here, and both point
  // lists stay empty.
  if (plan.cutoff > 0 && plan.lag_count <= kMaxLags && std::isfinite(1.0 / plan.width)) {
    const Experimental e = compute_experimental(s, plan, dirs, {false, setup.threads});
    std::vector<const DirectionalVariogram*> d;
    for (const DirectionalVariogram& v : e.directions) d.push_back(&v);
    omni = fit_points({&e.all});
    directional = fit_points(d);
  }
  o.isotropic = fit_one(omni, fs);
  if (omni.empty()) {  // no pair to fit: the flat level of the values
    // NUGGET and SILL both take the variance; RANGE falls back to 1 where there is no positive
    // cutoff.
    o.isotropic.flat_model = {var, var, plan.cutoff > 0 ? plan.cutoff : 1.0, 0, 1};
  } else {
    o.trend_left = o.isotropic.range_at_bound;
  }
  // The model has five parameters, so six points are the fewest that leave one more than it can
  // adjust.
  if (!setup.isotropic && directional.size() > 5) {
    fs.isotropic = false;
    o.anisotropic = fit_one(directional, fs);
    o.anisotropic_tried = std::isfinite(o.anisotropic.wss);
  }
  return o;
}

// Fewest drift terms first, then isotropic, anisotropic, pure nugget: a
// pure nugget's flat variance says nothing about where the data are.
int kind(const VariogramRecord& vg) {
  // Tested first, so that a flat model counts as pure nugget whatever its RATIO.
  if (vg.NUGGET == vg.SILL) return 2;
  return vg.RATIO != 1.0f ? 1 : 0;
}

std::int32_t needed_of(std::int32_t targets) {
  // The small subtraction keeps rounding from adding a datum: a product of 90.00000000000001 gives
  // 90, not 91.
  return static_cast<std::int32_t>(std::ceil(kMinEstimatedShare * targets - 1e-9));
}

// The cross-validated candidates of the kCvSearchedOrders orders whose best
// candidate of the first round scores best, appended to m.comparison.
void cv_search_best_orders(const DataSet& data, const ChoiceSetup& setup,
                           const EngineSettings& engine, ProgressLine* line, ModelChoice& m) {
  Comparison& c = m.comparison;
  const std::int32_t needed = needed_of(c.targets);
  std::vector<unsigned char> eligible(c.candidates.size(), 0);
  // The deck's model is left out so that its score cannot lift an order whose fitted candidates,
  // the starts of the search, did worse.
  for (std::size_t i = 0; i < eligible.size(); ++i)
    eligible[i] = c.candidates[i].name != "deck" && estimates_enough(c.scores[i], needed);
  score_common(c, eligible);
  if (c.common == 0) return;
  std::vector<std::pair<float, std::size_t>> ranked;  // best common MSE, index in m.orders
  for (std::size_t o = 0; o < m.orders.size(); ++o) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < eligible.size(); ++i)
      if (eligible[i] && c.candidates[i].ISTAT == m.orders[o].ISTAT)
        best = std::min(best, c.scores[i].common_MSE);
    // An order without an eligible candidate still has infinity here and does not enter the
    // ranking.
    if (std::isfinite(best)) ranked.push_back({best, o});
  }
  // Stable, so that orders with equal scores stay in the sequence in which they were fitted.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (ranked.size() > static_cast<std::size_t>(kCvSearchedOrders))
    ranked.resize(static_cast<std::size_t>(kCvSearchedOrders));
  CvSearchSetup cs;
  cs.step = c.step;
  cs.needed = needed;
  cs.NCLOSE = setup.NCLOSE.value_or(0);
  cs.progress = line;
  // Progress goes on from the first round: 500 targets and 10 candidates have already counted 5000
  // points.
  std::int64_t done =
      static_cast<std::int64_t>(c.targets) * static_cast<std::int64_t>(c.candidates.size());
  for (const auto& r : ranked) {
    const OrderFit& o = m.orders[r.second];
    // The anisotropic start only where its fitted candidate was eligible.
    bool aniso_eligible = false;
    // Bounded by the size of eligible, not of candidates: the list grows in this very loop, and
    // the flags cover the first round only.
    for (std::size_t i = 0; i < eligible.size(); ++i)
      if (eligible[i] && c.candidates[i].ISTAT == o.ISTAT && c.candidates[i].name == "anisotropic")
        aniso_eligible = true;
    // A null pointer marks a start to be passed over.
    const std::pair<const char*, const FitResult*> starts[] = {
        {"isotropic, refined", std::isfinite(o.isotropic.wss) ? &o.isotropic : nullptr},
        {"anisotropic, refined", aniso_eligible ? &o.anisotropic : nullptr}};
    for (const auto& [name, fit] : starts) {
      if (!fit) continue;
      const CvSearchResult s = cv_search(data, name, o.ISTAT, fit->model, engine, cs, done);
      done = s.done;
      if (!s.found) continue;
      c.candidates.push_back(s.best);
      c.scores.push_back(s.score);
      // NaN because no weighted sum is taken for a searched model; the entry is still needed to
      // keep wss in step with the candidates.
      m.wss.push_back(std::numeric_limits<double>::quiet_NaN());
    }
  }
}

// Finds the lowest common MSE first, then keeps the simplest candidate close enough to it. Relies
// on m.best and m.kept coming in below 0, which stands for none.
void decide(ModelChoice& m) {
  Comparison& c = m.comparison;
  const std::size_t n = c.candidates.size();
  m.needed = needed_of(c.targets);
  m.eligible.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) m.eligible[i] = estimates_enough(c.scores[i], m.needed);
  // Scores again although the second round did so: the appended candidates and the deck's may now
  // be eligible, and that changes the data all have in common.
  score_common(c, m.eligible);
  if (c.common == 0) {
    m.eligible.assign(n, 0);
    m.why = "No candidate estimates " + significant_text(100 * kMinEstimatedShare, 5) +
            " % of the data (with some in common): none is kept.";
    return;
  }
  // Follows the common scoring, so that any failure on record by then rules the candidate out.
  for (std::size_t i = 0; i < n; ++i)
    if (m.eligible[i] && !c.scores[i].failure.empty()) m.eligible[i] = 0;
  auto score = [&](int i) { return c.scores[static_cast<std::size_t>(i)].common_MSE; };
  // The strict comparison leaves a tie with the earlier candidate.
  for (std::size_t i = 0; i < n; ++i)
    if (m.eligible[i] && (m.best < 0 || score(static_cast<int>(i)) < score(m.best)))
      m.best = static_cast<int>(i);
  if (m.best < 0) return;
  // With a margin of 0.02, say, a best of 10 would let candidates up to 10.2 compete on
  // simplicity.
  const double limit = static_cast<double>(score(m.best)) * (1 + kNoiseMargin);
  // The score counts only between candidates with equally many drift terms and of the same kind.
  // An isotropic model of order 0 thus goes before an anisotropic one of order 1 with a lower MSE,
  // if both are within the limit.
  auto simpler = [&](int a, int b) {  // a before b
    const Candidate &ca = c.candidates[static_cast<std::size_t>(a)],
                    &cb = c.candidates[static_cast<std::size_t>(b)];
    const int ta = polynomial_terms(ca.ISTAT), tb = polynomial_terms(cb.ISTAT);
    if (ta != tb) return ta < tb;
    if (kind(ca.vg) != kind(cb.vg)) return kind(ca.vg) < kind(cb.vg);
    return score(a) < score(b);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const int k = static_cast<int>(i);
    if (m.eligible[i] && static_cast<double>(score(k)) <= limit &&
        (m.kept < 0 || simpler(k, m.kept)))
      m.kept = k;
  }
  std::int32_t eligible = 0;
  // The flags are 0 or 1, so their sum is the number of eligible candidates.
  for (unsigned char e : m.eligible) eligible += e;
  const std::string over = " over the " + std::to_string(c.common) + " data that all " +
                           std::to_string(eligible) + " eligible candidates estimate";
  const Candidate& kept = m.kept_candidate();
  if (m.kept == m.best)
    m.why = "Kept: " + candidate_label(kept) + ", with the lowest common MSE, " +
            significant_text(score(m.kept), 5) + "," + over + ".";
  else
    m.why =
        "Kept: " + candidate_label(kept) + ", common MSE " + significant_text(score(m.kept), 5) +
        ": within " + significant_text(100 * kNoiseMargin, 5) + " % of the lowest, " +
        significant_text(score(m.best), 5) + " (" +
        candidate_label(c.candidates[static_cast<std::size_t>(m.best)]) + ")," + over +
        ", and first in the order: fewer drift terms, then isotropic, anisotropic, pure nugget.";
}

}  // namespace

std::string candidate_label(const Candidate& c) {
  return "ISTAT " + std::to_string(c.ISTAT) + " " + (c.name == "deck" ? "deck's model" : c.name) +
         " (NCLOSE " + std::to_string(c.NCLOSE) + ", RADIUS " + companion::deck_number(c.RADIUS) +
         ")";
}

ModelChoice choose_model(const DataSet& data, const ChoiceSetup& setup) {
  if (data.NDATA < kMinData)
    throw ToolFailure(setup.name + ": " + std::to_string(data.NDATA) +
                      " data; a variogram needs at least " + std::to_string(kMinData));
  ModelChoice m;
  m.NDATA = data.NDATA;
  const std::int64_t n = data.NDATA;
  // Rounded up so that the sample stays within the limit: with a limit of 1000, 2500 data would
  // give step 3 and 834 data.
  m.fit_step = (n + kMaxFitData - 1) / kMaxFitData;
  const Sample raw = fit_sample(data, m.fit_step);
  m.fit_data = static_cast<std::int64_t>(raw.size());
  // Planned without the caller's cutoff and width, so that a failure here is down to the data and
  // not to an option.
  if (!(plan_lags(raw, {}, {}).cutoff > 0))
    throw ToolFailure(setup.name + ": all data at one place: no pair at a distance above 0");
  DirectionSet dirs;
  if (setup.directions) dirs.angles = *setup.directions;
  else dirs.angles.assign(std::begin(kDefaultDirections), std::end(kDefaultDirections));
  dirs.tolerance = setup.tolerance.value_or(kDefaultTolerance);

  std::vector<std::int32_t> orders;
  // A fixed order is taken as given, even the cubic with fewer data than it would otherwise need.
  if (setup.ISTAT) orders = {*setup.ISTAT};
  else
    orders = n >= kMinDataForCubic ? std::vector<std::int32_t>{0, 1, 2, 3}
                                   : std::vector<std::int32_t>{0, 1, 2};
  std::vector<Candidate> cands;
  std::string refused;  // the first fit left out, why
  auto add = [&](const char* name, std::int32_t ISTAT, const SphericalModel& model, double wss) {
    try {
      // The call can throw, so it comes before the wss entry: a refused model then leaves both
      // lists as they were.
      cands.push_back(rule_candidate(data, name, ISTAT, model, setup.NCLOSE.value_or(0)));
    } catch (const ToolFailure& f) {
      if (refused.empty()) refused = f.what();
      return;  // beyond a deck's floats: not a model the program can be given
    }
    m.wss.push_back(wss);
  };
  if (setup.deck) {
    cands.push_back(*setup.deck);
    m.wss.push_back(std::numeric_limits<double>::quiet_NaN());
  }
  for (std::int32_t ISTAT : orders) {
    if (ISTAT < 0 || ISTAT > kMaxTrendOrder) continue;
    // A fixed NCLOSE the order's NMIN = ISTAT^2 + 2 does not leave below it.
    if (setup.NCLOSE && *setup.NCLOSE <= ISTAT * ISTAT + 2) continue;
    const OrderFit o = fit_order(raw, ISTAT, setup, dirs);
    // The pure nugget needs no finite fit, so it is offered even for an order whose other fits
    // came to nothing.
    add("pure nugget", ISTAT, o.isotropic.flat_model, o.isotropic.flat_wss);
    if (std::isfinite(o.isotropic.wss)) add("isotropic", ISTAT, o.isotropic.model, o.isotropic.wss);
    if (o.anisotropic_tried) add("anisotropic", ISTAT, o.anisotropic.model, o.anisotropic.wss);
    m.orders.push_back(o);
  }

  EngineSettings engine;
  engine.threads = setup.threads;
  const std::int64_t step = (n + kMaxCrossValidated - 1) / kMaxCrossValidated;
  const std::int64_t targets = (n + step - 1) / step;
  // The sinks are declared before the line that refers to them, so they are destroyed after it.
  std::unique_ptr<FdSink> err, out;
  std::unique_ptr<ProgressLine> line;
  if (setup.progress) {
    err = std::make_unique<FdSink>(2);
    out = std::make_unique<FdSink>(1);
    // An upper bound: two starts for each order searched, each with at most kMaxTrials + 1 passes
    // over the targets. The second round may need fewer.
    const auto most = static_cast<std::int64_t>(cands.size()) +
                      2 * kCvSearchedOrders * static_cast<std::int64_t>(kMaxTrials + 1);
    line = std::make_unique<ProgressLine>(*err, *out, targets * most, std::chrono::seconds(1));
  }
  m.comparison = compare_candidates(data, cands, engine, step, line.get());
  cv_search_best_orders(data, setup, engine, line.get(), m);
  // Ends the progress line before the decision, which can lead to a throw.
  line.reset();
  decide(m);
  // The reason why the first model was refused, if there is one, tells more than the general
  // sentence and takes its place.
  if (m.kept < 0) throw ToolFailure(refused.empty() ? setup.name + ": " + m.why : refused);
  return m;
}

}  // namespace dk::variogram
