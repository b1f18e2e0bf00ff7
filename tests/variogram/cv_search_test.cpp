// The refinement by the leave-one-out: from a poor start it reaches the
// best of a grid of nugget shares and ranges, within its budget, the same
// on every run, and its variance fits the errors.
#include <gtest/gtest.h>

#include <cmath>

#include "variogram/cv_search.h"
#include "variogram/simulate.h"

namespace dk::variogram {
namespace {

DataSet field(const SphericalModel& m, std::uint64_t seed) {
  const Sample s = test::simulate_field(m, 400, 100.0, seed);
  DataSet d;
  for (std::size_t i = 0; i < s.size(); ++i) {
    d.X.push_back(static_cast<float>(s.x[i]));
    d.Y.push_back(static_cast<float>(s.y[i]));
    d.VALUE.push_back(static_cast<float>(s.z[i]));
  }
  d.NDATA = static_cast<std::int32_t>(s.size());
  return d;
}

TEST(CvSearch, FromAPoorStartNearTheBestOfAGrid) {
  const SphericalModel truth{0.1, 1.0, 30.0, 0.0, 1.0};
  // Far off: nearly all nugget, a range a sixth of the field's.
  const SphericalModel start{0.95, 1.0, 5.0, 0.0, 1.0};
  for (std::uint64_t seed : {1, 2}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const DataSet d = field(truth, seed);
    CvSearchSetup setup;
    setup.needed = 380;
    const CvSearchResult r = cv_search(d, "isotropic, refined", 0, start, EngineSettings{}, setup);
    ASSERT_TRUE(r.found);
    EXPECT_LE(r.trials, kMaxTrials + 1);
    EXPECT_EQ(r.done, static_cast<std::int64_t>(r.trials) * d.NDATA);
    EXPECT_EQ(r.best.name, "isotropic, refined");
    EXPECT_EQ(r.best.vg.RATIO, 1.0f);
    EXPECT_NEAR(r.score.MSSE, 1.0, 0.05);
    // The start scores far worse.
    const Candidate first = rule_candidate(d, "start", 0, start, 0);
    const Comparison s = compare_candidates(d, {first}, EngineSettings{});
    EXPECT_LT(r.score.MSE, 0.8f * s.scores[0].MSE);
    // A grid of shares 0 to 0.9 and ranges 5 to 80, with the same search.
    std::vector<Candidate> grid;
    for (int share = 0; share <= 9; ++share)
      for (int range = 1; range <= 16; ++range)
        grid.push_back(
            {"grid",
             0,
             {0.1f * static_cast<float>(share), 1.0f, 5.0f * static_cast<float>(range), 0.0f, 1.0f},
             r.best.NCLOSE,
             r.best.RADIUS});
    const Comparison g = compare_candidates(d, grid, EngineSettings{});
    float best = INFINITY;
    for (const CandidateScore& c : g.scores)
      if (estimates_enough(c, setup.needed)) best = std::min(best, c.MSE);
    EXPECT_LE(r.score.MSE, 1.02f * best);
    // Deterministic.
    const CvSearchResult again =
        cv_search(d, "isotropic, refined", 0, start, EngineSettings{}, setup);
    EXPECT_EQ(again.best.vg.NUGGET, r.best.vg.NUGGET);
    EXPECT_EQ(again.best.vg.RANGE, r.best.vg.RANGE);
    EXPECT_EQ(again.score.MSE, r.score.MSE);
  }
}

}  // namespace
}  // namespace dk::variogram
