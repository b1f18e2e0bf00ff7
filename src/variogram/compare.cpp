/*
 * Runs the deck's own model and the fitted ones through the program's point loop and turns the
 * outcomes into a table and a verdict. Workers store each datum's result by index in the
 * candidate's score; after the loop the flags are counted and the averages taken over packed
 * copies of the chosen data. Candidates are ranked only on the data that every one of them
 * estimates, since averages over different data would not compare. A candidate whose run fails
 * keeps its failure as one line, and the others still run.
 */
#include "variogram/compare.h"

#include <cstdio>

#include "base/failure.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "model/variogram.h"
#include "runs/point_loop.h"
#include "runs/targets.h"
#include "variogram/report.h"

namespace dk::vario {
namespace {

// Each datum's outcome into the table and the flags, on the worker that
// estimates it: only that datum's elements are written.
class CvCollector final : public PointConsumer {
 public:
  CvCollector(const DataSet& data, CandidateScore& s, std::vector<unsigned char>& singular)
      : data_(data), s_(s), singular_(singular) {}
  void point(std::size_t, const PointResult& r) override {
    // Data are numbered from 1 and vector elements from 0, so point 0 is datum 1 with its flags at
    // index 0.
    const auto i = static_cast<std::int32_t>(r.point + 1);
    const auto k = static_cast<std::size_t>(r.point);
    if (r.outcome == PointOutcome::Estimated) {
      s_.table.record(i, jackknife_terms(data_.value(i), r.estimate), r.estimate);
      s_.estimated[k] = 1;
    } else if (r.outcome == PointOutcome::Singular) {
      // Any other outcome sets neither flag, so the estimated and singular counts need not add up
      // to NDATA.
      singular_[k] = 1;
    }
  }
  // Nothing has to go out in point order: the results already sit at their own indices.
  void write_chunk(std::size_t, const ChunkSpan&) override {}

 private:
  const DataSet& data_;
  CandidateScore& s_;
  std::vector<unsigned char>& singular_;
};

// ME, MSE and MJ of the data picked by `take`, by the program's summary.
struct Means {
  float ME = 0, MSE = 0, MJ = 0;
};
// Packs the chosen rows to the front of a table of n rows, because the summary takes the first n.
// The caller must pass n equal to the number of set flags, or the copy would run past the table or
// leave zero rows in the averages.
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
  // For a single error of 0.5 this gives ME 0.5 and MSE 0.25.
  if (n == 1)  // the summary's variances need two; its means of one are these
    return {part.ERROR[0], store(static_cast<ext>(part.ERROR[0]) * part.ERROR[0]), part.JNIFE[0]};
  const CvSummary s = summarize(part, n);
  return {s.ME, s.MSE, s.MJ};
}

std::string g(float v, int digits = 5) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
  return buf;
}

}  // namespace

std::vector<Candidate> candidates_of(const Analysis& a, const tool::DeckContents& deck, bool all) {
  std::vector<Candidate> out;
  out.push_back({"deck", deck.vg, deck.sp.NCLOSE, deck.sp.RADIUS, false});
  auto add = [&](const char* name, const FitResult& f, bool kept) {
    const VariogramRecord vg = deck_record(f.model);
    // The kept model takes the search that the analysis already holds; another model gets one from
    // the same function with the same NCLOSE and NMIN, so the candidates are treated alike.
    const SearchSuggestion q =
        kept ? a.search : suggest_search(deck.data, vg, deck.sp.NCLOSE, deck.sp.NMIN);
    out.push_back({name, vg, q.NCLOSE, q.RADIUS, kept});
  };
  const FitChoice& c = a.choice;
  const bool iso_kept = !c.anisotropic_kept;
  if (all || iso_kept) add(c.kept.pure_nugget ? "pure nugget" : "isotropic", c.isotropic, iso_kept);
  if (c.anisotropic_tried && (all || c.anisotropic_kept))
    add("anisotropic", c.anisotropic, c.anisotropic_kept);
  return out;
}

Comparison compare_candidates(const tool::DeckContents& deck, const std::vector<Candidate>& cands,
                              const Engine& engine) {
  Comparison c;
  const DataSet& data = deck.data;
  c.NDATA = data.NDATA;
  c.candidates = cands;
  const auto n = static_cast<std::size_t>(data.NDATA);
  const Extent drift_scale{deck.data_extent.XMAX, deck.data_extent.YMAX};
  const Targets targets = Targets::data(data);
  for (const Candidate& cand : cands) {
    CandidateScore s;
    s.table = JackknifeTable(data.NDATA);
    s.estimated.assign(n, 0);
    // Bytes rather than vector<bool>, whose elements share storage: workers setting neighbouring
    // data at the same time would then race.
    std::vector<unsigned char> singular(n, 0);
    CvCollector collect(data, s, singular);
    // Only NCLOSE and RADIUS differ between candidates; NMIN, the drift order and the other
    // settings stay the deck's.
    SearchParams sp = deck.sp;
    sp.NCLOSE = cand.NCLOSE;
    sp.RADIUS = cand.RADIUS;
    try {
      if (sp.NCLOSE > kMaxNclose)
        throw tool::ToolFailure("NCLOSE " + std::to_string(sp.NCLOSE) + " is more than the program's " +
                                std::to_string(kMaxNclose));
      const Variogram vg = angle_setup(cand.vg);
      run_points(KrigingInputs{data, vg, drift_scale, sp}, engine, targets, collect);
    } catch (const RunFailure& f) {
      // A point number below zero means that the failure belongs to no particular datum; point 4
      // is reported as datum 5.
      s.failure = (f.point >= 0 ? "at datum " + std::to_string(f.point + 1) + ": " : std::string()) +
                  tool::failure_line(f);
    } catch (const tool::ToolFailure& f) {
      s.failure = f.what();
    }
    if (!s.failure.empty()) {
      // A run that stopped part way may have set some flags. They are cleared so that its partial
      // results enter no average, and its count stays 0.
      s.estimated.assign(n, 0);
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        s.count += s.estimated[k];
        s.singular += singular[k];
      }
    }
    c.scores.push_back(std::move(s));
  }

  // Starts with every datum and drops those that a candidate misses: flags 1101 and 1011 leave
  // 1001, so common is 2. A failed candidate has no flags left, which brings common to 0, and then
  // no candidate is favoured.
  std::vector<unsigned char> common(n, c.scores.empty() ? 0 : 1);
  for (const CandidateScore& s : c.scores)
    for (std::size_t k = 0; k < n; ++k) common[k] &= s.estimated[k];
  for (unsigned char e : common) c.common += e;

  bool any = false;
  for (CandidateScore& s : c.scores) {
    // Averages over no data do not exist, so the figures keep their zeros and the table prints
    // dashes.
    if (s.count == 0) continue;
    any = true;
    try {
      const Means m = means_of(s.table, s.estimated, s.count);
      s.ME = m.ME;
      s.MSE = m.MSE;
      s.MSSE = m.MJ;
      if (c.common > 0) s.common_MSE = means_of(s.table, common, c.common).MSE;
    } catch (const RunFailure& f) {
      s.failure = "its figures fail: " + tool::failure_line(f);
    }
  }
  if (!any) {
    c.verdict = "No candidate estimates any datum: no datum has more than NMIN " +
                std::to_string(deck.sp.NMIN) + " neighbours within RADIUS, or every system is singular.";
    return c;
  }
  if (c.common == 0) {
    c.verdict = "No datum is estimated by every candidate: their figures cannot be compared.";
    return c;
  }
  for (std::size_t i = 0; i < c.scores.size(); ++i) {
    const CandidateScore& s = c.scores[i];
    // Skips a candidate whose averages failed in the loop above; its common MSE may still be the
    // initial 0, which would otherwise win.
    if (!s.failure.empty()) continue;
    // The strict comparison leaves a tie with the earlier candidate, so the deck's model, listed
    // first by candidates_of, wins over a fit that is only as good.
    if (c.favoured < 0 || s.common_MSE < c.scores[static_cast<std::size_t>(c.favoured)].common_MSE)
      c.favoured = static_cast<int>(i);
  }
  if (c.favoured >= 0) {
    const std::string& name = c.candidates[static_cast<std::size_t>(c.favoured)].name;
    c.verdict = "The table favours " +
                (name == "deck" ? std::string("the deck's own model") : "the " + name + " fit") +
                ", with the lowest common MSE.";
  }
  return c;
}

std::string comparison_text(const Comparison& c) {
  std::string s =
      "Cross-validation, each datum estimated from the others by driftkrig's engine:\n"
      "model         NCLOSE     RADIUS estimated       mean  mean sq.  mean sq.    common\n"
      "                                                 error     error  std. err       MSE\n";
  for (std::size_t i = 0; i < c.candidates.size(); ++i) {
    const Candidate& cand = c.candidates[i];
    const CandidateScore& r = c.scores[i];
    char head[96];
    // The name column is 13 wide, which "pure nugget *" and "anisotropic *" fill exactly; a longer
    // name would push the rest of its row to the right.
    std::snprintf(head, sizeof head, "%-13s %6d %10s ",
                  (cand.name + (cand.kept ? " *" : "")).c_str(), cand.NCLOSE,
                  deck_number(cand.RADIUS).c_str());
    s += head;
    if (!r.failure.empty()) {
      s += "fails " + r.failure + "\n";
      continue;
    }
    const std::string est = std::to_string(r.count) + "/" + std::to_string(c.NDATA);
    const bool some = r.count > 0;
    char row[160];
    // The strings made by g live until the end of this whole statement, so their c_str pointers
    // are valid during the call.
    std::snprintf(row, sizeof row, "%9s %10s %9s %9s %9s\n", est.c_str(),
                  some ? g(r.ME, 4).c_str() : "-", some ? g(r.MSE).c_str() : "-",
                  some ? g(r.MSSE).c_str() : "-",
                  some && c.common > 0 ? g(r.common_MSE).c_str() : "-");
    s += row;
  }
  for (std::size_t i = 0; i < c.candidates.size(); ++i)
    if (c.scores[i].singular > 0)
      s += c.candidates[i].name + ": " + std::to_string(c.scores[i].singular) +
           " data not estimated because their kriging system is singular.\n";
  s += wrapped("* the model kept. Each model with its search (RADIUS in its anisotropic distance). "
               "The means are over the data each model estimates; a mean squared standardized "
               "error (error^2 / kriging variance) near 1 says the variance fits. " +
               (c.common > 0 ? "The common MSE is over the " + std::to_string(c.common) +
                                   " data that every model estimates. "
                             : std::string()) +
               c.verdict);
  s += wrapped("The program's report counts a datum not estimated as zero error and zero variance "
               "in its six statistics.");
  return s;
}

std::string report_with_comparison(const Analysis& a, const tool::DeckContents& deck,
                                   const Options& opt) {
  std::string report = report_text(a, tool::quoted_name(deck.path));
  const bool all = opt.compare == Options::Compare::All;
  // Above the default data limit the comparison runs only on request, as it repeats the whole
  // cross-validation for each candidate.
  if (all || (opt.compare == Options::Compare::Default &&
              deck.data.NDATA <= kMaxDataForDefaultComparison)) {
    Engine engine;
    engine.threads = opt.threads;
    report += "\n" + comparison_text(compare_candidates(deck, candidates_of(a, deck, all), engine));
  }
  return report;
}

}  // namespace dk::vario
