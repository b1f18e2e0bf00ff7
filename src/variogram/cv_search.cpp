#include "variogram/cv_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "companion/cli.h"
#include "variogram/report.h"
#include "variogram/search_fit.h"

namespace dk::variogram {
namespace {

struct Trial {
  double share, range;
};

class Search {
 public:
  Search(const DataSet& data, const std::string& name, std::int32_t ISTAT,
         const SphericalModel& start, const EngineSettings& engine, const CvSearchSetup& setup,
         std::int64_t done)
      : data_(data), name_(name), ISTAT_(ISTAT), start_(start), engine_(engine), setup_(setup) {
    r_.done = done;
  }

  // Scores the trials not yet tried (in bounds, within the budget); true
  // where one of them beats the best so far.
  bool score(std::vector<Trial> trials) {
    std::vector<Candidate> cands;
    std::vector<Trial> kept;
    for (Trial t : trials) {
      t.share = std::clamp(t.share, 0.0, kMaxShare);
      t.range = std::clamp(t.range, start_.RANGE / kMaxRangeSpan, start_.RANGE * kMaxRangeSpan);
      if (r_.trials + static_cast<int>(cands.size()) >= kMaxTrials) break;
      Candidate c;
      if (!candidate_at(t, 1.0, c)) continue;
      const bool seen = std::any_of(tried_.begin(), tried_.end(), [&](const VariogramRecord& v) {
        return v.NUGGET == c.vg.NUGGET && v.RANGE == c.vg.RANGE;
      });
      if (seen) continue;
      tried_.push_back(c.vg);
      cands.push_back(c);
      kept.push_back(t);
    }
    if (cands.empty()) return false;
    const Comparison c =
        compare_candidates(data_, cands, engine_, setup_.step, setup_.progress, r_.done);
    r_.done += static_cast<std::int64_t>(c.targets) * static_cast<std::int64_t>(cands.size());
    r_.trials += static_cast<int>(cands.size());
    bool better = false;
    for (std::size_t i = 0; i < cands.size(); ++i) {
      const CandidateScore& s = c.scores[i];
      if (!estimates_enough(s, setup_.needed)) continue;
      if (!r_.found || s.MSE < r_.score.MSE) {
        r_.found = true;
        r_.score = s;
        r_.best = cands[i];
        at_ = kept[i];
        better = true;
      }
    }
    return better;
  }

  CvSearchResult run() {
    std::vector<Trial> coarse{{start_.NUGGET / start_.SILL, start_.RANGE}};
    for (double f : kCoarseRangeFactors)
      for (double p : kCoarseShares) coarse.push_back({p, f * start_.RANGE});
    score(coarse);
    if (!r_.found) return r_;
    double dp = kFirstShareStep, f = kFirstRangeFactor;
    for (int halvings = 0; halvings <= kCompassHalvings && r_.trials < kMaxTrials;) {
      const Trial a = at_;
      if (!score({{a.share - dp, a.range},
                  {a.share + dp, a.range},
                  {a.share, a.range / f},
                  {a.share, a.range * f}})) {
        ++halvings;
        dp /= 2;
        f = std::sqrt(f);
      }
    }
    calibrate();
    return r_;
  }

 private:
  // NUGGET and SILL times the best trial's mean squared standardized
  // error: the same weights, and a kriging variance that fits the errors.
  void calibrate() {
    const double f = r_.score.MSSE;
    if (!(f > 0) || !std::isfinite(f)) return;
    Candidate c;
    if (!candidate_at(at_, f, c)) return;
    const Comparison cmp =
        compare_candidates(data_, {c}, engine_, setup_.step, setup_.progress, r_.done);
    r_.done += cmp.targets;
    ++r_.trials;
    const CandidateScore& s = cmp.scores[0];
    // In exact arithmetic the errors stay; where the systems are ill
    // conditioned (high drift orders) they may not, and then the fit stays.
    if (!estimates_enough(s, setup_.needed) || !(s.MSE <= r_.score.MSE * (1 + kScaledMseSlack)))
      return;
    r_.best = c;
    r_.score = s;
  }

  // The trial's model, its NUGGET and SILL times `scale`, with the rule's
  // search; false for a model beyond a deck's floats. The rule asks the
  // model only for its anisotropic distance (ANGLE and RATIO, which the
  // search keeps), so it is asked once.
  bool candidate_at(const Trial& t, double scale, Candidate& c) {
    SphericalModel m = start_;
    m.NUGGET = t.share * start_.SILL * scale;
    m.SILL = start_.SILL * scale;
    m.RANGE = t.range;
    try {
      if (search_.NCLOSE > 0) {
        c = {name_, ISTAT_, deck_record(m), search_.NCLOSE, search_.RADIUS};
      } else {
        c = rule_candidate(data_, name_, ISTAT_, m, setup_.NCLOSE);
        search_ = c;
      }
    } catch (const companion::ToolFailure&) {
      return false;
    }
    return true;
  }

  const DataSet& data_;
  const std::string& name_;
  const std::int32_t ISTAT_;
  const SphericalModel start_;
  const EngineSettings& engine_;
  const CvSearchSetup& setup_;
  std::vector<VariogramRecord> tried_;
  Candidate search_;  // the rule's NCLOSE and RADIUS, once asked
  Trial at_{};
  CvSearchResult r_;
};

}  // namespace

Candidate rule_candidate(const DataSet& data, std::string name, std::int32_t ISTAT,
                         const SphericalModel& model, std::int32_t NCLOSE) {
  Candidate c;
  c.name = std::move(name);
  c.ISTAT = ISTAT;
  c.vg = deck_record(model);
  const SearchSuggestion q = suggest_search(data, c.vg, ISTAT, NCLOSE);
  c.NCLOSE = q.NCLOSE;
  c.RADIUS = q.RADIUS;
  return c;
}

CvSearchResult cv_search(const DataSet& data, const std::string& name, std::int32_t ISTAT,
                         const SphericalModel& start, const EngineSettings& engine,
                         const CvSearchSetup& setup, std::int64_t done) {
  if (!(start.SILL > 0) || !(start.RANGE > 0) || !std::isfinite(start.SILL) ||
      !std::isfinite(start.RANGE)) {
    CvSearchResult r;
    r.done = done;
    return r;
  }
  return Search(data, name, ISTAT, start, engine, setup, done).run();
}

}  // namespace dk::variogram
