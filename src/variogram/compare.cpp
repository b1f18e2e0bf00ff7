/*
 * Cross-validates candidate models one after another on the same sample of data and condenses each
 * run into a score. The engine hands its results to a collector, which fills the candidate's table
 * and flags; the summary then reads the flagged data only. A run's failure becomes text in its
 * score, so the later candidates still run. Scoring over common data is a second step, which needs
 * the finished scores and the caller's choice of candidates.
 */
#include "variogram/compare.h"

#include "base/failure.h"
#include "companion/cli.h"
#include "deck/readers.h"
#include "runs/drift_scale.h"
#include "runs/point_loop.h"
#include "runs/targets.h"

namespace dk::variogram {
namespace {

// Each datum's outcome into the table and the flags, on the worker that
// estimates it: only that datum's elements are written.
class CvCollector final : public PointConsumer {
 public:
  // The table and both flag vectors must already have one element per target, since point() writes
  // by index and never grows them.
  CvCollector(const DataSet& data, const Targets& targets, CandidateScore& s,
              std::vector<unsigned char>& singular, ProgressLine* progress, std::int64_t& done)
      : data_(data),
        targets_(targets),
        s_(s),
        singular_(singular),
        progress_(progress),
        done_(done) {}
  void point(std::size_t, const PointResult& r) override {
    // The index within the sample, not within the data; targets_.datum() gives the datum whose
    // value the estimate is compared with.
    const auto k = static_cast<std::size_t>(r.point);
    if (r.outcome == PointOutcome::Estimated) {
      s_.table.record(static_cast<std::int32_t>(k + 1), data_.value(targets_.datum(r.point)),
                      r.estimate);
      s_.estimated[k] = 1;
    } else if (r.outcome == PointOutcome::Singular) {
      // Any other outcome sets neither flag, so count and singular together may be less than the
      // targets.
      singular_[k] = 1;
    }
  }
  void write_chunk(std::size_t, const ChunkSpan& span) override {
    done_ += span.end - span.first;
    if (progress_) progress_->update(done_);
  }

 private:
  const DataSet& data_;
  const Targets& targets_;
  CandidateScore& s_;
  std::vector<unsigned char>& singular_;
  ProgressLine* progress_;
  std::int64_t& done_;
};

// ME, MSE and MJ of the data picked by `take`, by the program's summary.
struct Means {
  float ME = 0, MSE = 0, MJ = 0;
};
// Packs the picked rows to the front of a table of n rows, so n must equal the number of flags
// set: take {1, 0, 1} with n = 2 moves rows 0 and 2 to 0 and 1.
Means means_of(const JackknifeTable& t, const std::vector<unsigned char>& take, std::int32_t n) {
  JackknifeTable part(n);
  std::size_t j = 0;
  for (std::size_t k = 0; k < take.size(); ++k)
    if (take[k]) {
      part.ERROR[j] = t.ERROR[k];
      part.VAR[j] = t.VAR[k];
      part.JNIFE[j] = t.JNIFE[k];
      ++j;
    }
  if (n == 1)  // the summary's variances need two; its means of one are these
    return {part.ERROR[0], store(static_cast<ext>(part.ERROR[0]) * part.ERROR[0]), part.JNIFE[0]};
  const CvSummary s = summarize(part, n);
  return {s.ME, s.MSE, s.MJ};
}

}  // namespace

Comparison compare_candidates(const DataSet& data, const std::vector<Candidate>& cands,
                              const EngineSettings& engine, std::int64_t step,
                              ProgressLine* progress, std::int64_t done_before) {
  Comparison c;
  c.NDATA = data.NDATA;
  c.step = std::max<std::int64_t>(step, 1);
  c.candidates = cands;
  const Targets targets = Targets::data_sample(data, c.step);
  c.targets = static_cast<std::int32_t>(targets.count());
  const auto n = static_cast<std::size_t>(c.targets);
  const Extent drift_scale = cv_drift_scale(data);
  std::int64_t done = done_before;
  for (const Candidate& cand : cands) {
    CandidateScore s;
    s.table = JackknifeTable(c.targets);
    s.estimated.assign(n, 0);
    std::vector<unsigned char> singular(n, 0);
    CvCollector collect(data, targets, s, singular, progress, done);
    SearchParams sp;
    sp.NCLOSE = std::min(cand.NCLOSE, kNcloseCap);
    sp.RADIUS = cand.RADIUS;
    sp.ISTAT = cand.ISTAT;
    // Called once the three fields above are set, as it derives from them.
    derive_nmin(sp);
    const std::int64_t before = done;
    try {
      if (sp.NCLOSE > kMaxNclose)
        throw companion::ToolFailure("NCLOSE " + std::to_string(sp.NCLOSE) +
                                     " is more than the program's " + std::to_string(kMaxNclose));
      const Variogram vg = angle_setup(cand.vg);
      run_points(KrigingInputs{data, vg, drift_scale, sp}, engine, targets, collect);
    } catch (const RunFailure& f) {
      // A negative point means that the failure belongs to no single target, so no datum is named.
      s.failure = (f.point >= 0 ? "at datum " + std::to_string(targets.datum(f.point)) + ": "
                                : std::string()) +
                  companion::failure_line(f);
    } catch (const companion::ToolFailure& f) {
      s.failure = f.what();
    }
    // A run that fails part way has counted fewer targets; setting the full sample keeps the next
    // candidate's progress in step.
    done = before + static_cast<std::int64_t>(n);
    if (!s.failure.empty()) {
      // Drops the flags set before the failure; count and singular stay 0, so no partial run is
      // scored.
      s.estimated.assign(n, 0);
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        s.count += s.estimated[k];
        s.singular += singular[k];
      }
      // With nothing estimated the figures stay 0, which is no perfect score: estimates_enough()
      // refuses a count of 0.
      if (s.count > 0) {
        try {
          const Means mm = means_of(s.table, s.estimated, s.count);
          s.ME = mm.ME;
          s.MSE = mm.MSE;
          s.MSSE = mm.MJ;
        } catch (const RunFailure& f) {
          s.failure = "its figures fail: " + companion::failure_line(f);
        }
      }
    }
    c.scores.push_back(std::move(s));
  }
  return c;
}

bool estimates_enough(const CandidateScore& s, std::int32_t needed) {
  return s.failure.empty() && s.count > 0 && s.count >= needed;
}

void score_common(Comparison& c, const std::vector<unsigned char>& in_common) {
  const auto n = static_cast<std::size_t>(c.targets);
  std::vector<unsigned char> common(n, 0);
  bool any = false;
  for (std::size_t i = 0; i < c.scores.size(); ++i)
    if (in_common[i]) {
      // Starts from the first chosen candidate's flags, because and-ing into zeros would leave
      // nothing. Flags 1101 and 0111 give 0101, so common is 2.
      if (!any) common = c.scores[i].estimated;
      any = true;
      for (std::size_t k = 0; k < n; ++k) common[k] &= c.scores[i].estimated[k];
    }
  c.common = 0;
  for (unsigned char e : common) c.common += e;
  for (std::size_t i = 0; i < c.scores.size(); ++i) {
    CandidateScore& s = c.scores[i];
    s.common_MSE = 0;
    // A common_MSE of 0 here means not scored, so check c.common before ranking by it.
    if (!in_common[i] || c.common == 0) continue;
    try {
      s.common_MSE = means_of(s.table, common, c.common).MSE;
    } catch (const RunFailure& f) {
      // From here on estimates_enough() refuses this candidate, even if it passed before the call.
      s.failure = "its figures fail: " + companion::failure_line(f);
    }
  }
}

}  // namespace dk::variogram
