// The comparison's cross-validation is the program's: its floats for a
// model and search are those of driftkrig run on the deck with them.
#include <gtest/gtest.h>

#include "base/sink.h"
#include "companion/deck_input.h"
#include "e2e/run_binary.h"
#include "support/program_run.h"
#include "report/layouts.h"
#include "report/report.h"
#include "variogram/compare.h"
#include "variogram/deck_rewrite.h"
#include "variogram/report.h"

namespace dk::variogram {
namespace {

// The cross-validation version of an example: grid.dat with IOPT 1 and
// without its grid record (the fifth read) is the same data.
std::string example_cv_deck(const std::string& name) {
  std::string bytes = test::read_file(std::string(EXAMPLES_DIR) + "/" + name);
  if (name == "grid.dat") {
    std::size_t at = 0;
    for (int line = 0; line < 4; ++line) at = bytes.find('\n', at) + 1;
    bytes.erase(at, bytes.find('\n', at) + 1 - at);  // the grid record
    bytes[0] = '1';
  }
  return bytes;
}

// The summary block the program's report ends its cross-validation with, as
// it would print these per-datum floats.
std::string summary_text(const JackknifeTable& t, std::int32_t n) {
  StringSink sink;
  Report r(sink);
  const CvSummary s = summarize(t, n);
  write_cv_summary(r, s.ME, s.MSE, s.MV, s.VE, s.MJ, s.VJ);
  return sink.text;
}

// On both examples, for every candidate of the model choice (the deck's
// model with its search, each drift order's fits with the suggested
// search): the six statistics of the comparison's table, printed as the
// report prints them, are those of the program run on the deck carrying
// that candidate's records (so every ERROR, VAR and JNIFE agrees), and with
// every datum estimated the table's means are the report's floats.
TEST(Comparison, SameFloatsAsTheProgram) {
  for (const char* name : {"cv.dat", "grid.dat"}) {
    SCOPED_TRACE(name);
    const std::string bytes = example_cv_deck(name);
    const std::string dir = test::make_scratch_dir();
    test::write_file(dir + "/deck.dat", bytes);
    const companion::DeckContents deck = companion::load_deck(dir + "/deck.dat");
    Options opt;
    opt.deck = dir + "/deck.dat";
    const Analysis a = analyse(deck, opt, false);
    ASSERT_TRUE(a.chosen);
    const std::vector<Candidate>& cands = a.chosen->comparison.candidates;
    ASSERT_GE(cands.size(), 9u);
    for (const EngineSettings& engine : {EngineSettings{}, EngineSettings{true, 1}}) {
      const Comparison c = compare_candidates(deck.data, cands, engine);
      for (std::size_t i = 0; i < cands.size(); ++i)  // the chooser's own run, the same floats
        EXPECT_EQ(c.scores[i].MSE, a.chosen->comparison.scores[i].MSE);
      for (std::size_t i = 0; i < cands.size(); ++i) {
        SCOPED_TRACE(cands[i].name);
        const CandidateScore& s = c.scores[i];
        ASSERT_EQ(s.failure, "");
        // The deck with this candidate's records, run by the program.
        const std::string rec =
            record_line({cands[i].vg.NUGGET, cands[i].vg.SILL, cands[i].vg.RANGE, cands[i].vg.ANGLE,
                         cands[i].vg.RATIO});
        const std::string search = search_line(cands[i].NCLOSE, cands[i].RADIUS);
        const std::string run_deck_bytes =
            i == 0 ? bytes
                   : rewrite_records(bytes, "deck.dat", rec.substr(0, rec.size() - 1),
                                     search.substr(0, search.size() - 1),
                                     std::to_string(cands[i].ISTAT));
        const test::ProgramOutcome p = test::run_deck(run_deck_bytes);
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string summary = summary_text(s.table, c.NDATA);
        EXPECT_NE(p.out.find(summary), std::string::npos) << summary;
        if (s.count == c.NDATA) {
          const CvSummary all = summarize(s.table, c.NDATA);
          EXPECT_EQ(s.ME, all.ME);
          EXPECT_EQ(s.MSE, all.MSE);
          EXPECT_EQ(s.MSSE, all.MJ);
        }
      }
    }
    test::remove_tree(dir);
  }
}

// Over the estimated data only: a search that leaves data out changes the
// count, not the means of the others (the report's statistics would count
// the data left out as zeros).
TEST(Comparison, MeansOverTheEstimatedDataOnly) {
  const std::string dir = test::make_scratch_dir();
  test::write_file(dir + "/deck.dat", example_cv_deck("cv.dat"));
  const companion::DeckContents deck = companion::load_deck(dir + "/deck.dat");
  Candidate wide{"wide", deck.sp.ISTAT, deck.vg, deck.sp.NCLOSE, 1000.0f};
  Candidate narrow{"narrow", deck.sp.ISTAT, deck.vg, deck.sp.NCLOSE, 9.0f};
  Comparison c = compare_candidates(deck.data, {wide, narrow}, EngineSettings{});
  score_common(c, {1, 1});
  const CandidateScore& n = c.scores[1];
  ASSERT_GT(n.count, 10);
  ASSERT_LT(n.count, c.NDATA);
  EXPECT_EQ(c.common, n.count);
  EXPECT_EQ(c.scores[0].count, c.NDATA);
  // The narrow search's MSE over its own data, against the program's sums
  // over all with the zeros divided back out: the same within a float's
  // rounding of the sums.
  const CvSummary zeros = summarize(n.table, c.NDATA);
  EXPECT_NEAR(n.MSE, static_cast<double>(zeros.MSE) * c.NDATA / n.count, 1e-5 * n.MSE);
  EXPECT_GT(n.MSE, zeros.MSE);
  EXPECT_EQ(n.common_MSE, n.MSE);
  test::remove_tree(dir);
}

}  // namespace
}  // namespace dk::variogram
