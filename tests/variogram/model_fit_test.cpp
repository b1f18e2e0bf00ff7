#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/search.h"
#include "model/variogram.h"
#include "variogram/model_fit.h"
#include "variogram/compare.h"
#include "variogram/report.h"
#include "variogram/residuals.h"
#include "variogram/search_fit.h"
#include "variogram/simulate.h"

namespace dk::variogram {
namespace {

// The fitted model must mean what the deck means: the same u along ANGLE,
// v across it, distance sqrt(u^2 + RATIO v^2), checked against the
// program's own VGRAM after its angle set-up.
TEST(SphericalModel, SameAsTheDecksVariogram) {
  const SphericalModel models[] = {{0.5, 3.0, 40.0, 30.0, 4.0},
                                   {0.0, 1.0, 10.0, 0.0, 4.0},
                                   {1.0, 5.0, 10.0, 90.0, 1.0},
                                   {0.2, 2.0, 25.0, 135.0, 9.0},
                                   {0.0, 1.0, 60.0, 200.0, 2.5}};
  const double lags[][2] = {{5, 0}, {0, 5}, {3, -4}, {-7, 7}, {12, 20}, {0.1, 0}, {30, 1}};
  for (const SphericalModel& m : models) {
    const Variogram vg = angle_setup({static_cast<float>(m.NUGGET), static_cast<float>(m.SILL),
                                      static_cast<float>(m.RANGE), static_cast<float>(m.ANGLE),
                                      static_cast<float>(m.RATIO)});
    for (const auto& h : lags) {
      SCOPED_TRACE(std::to_string(m.ANGLE) + " " + std::to_string(h[0]) + "," +
                   std::to_string(h[1]));
      const Point p1{0, 0}, p2{static_cast<float>(h[0]), static_cast<float>(h[1])};
      EXPECT_NEAR(model_distance(m, h[0], h[1]), static_cast<double>(ADIST(vg, p2, p1)),
                  1e-5 * (1 + model_distance(m, h[0], h[1])));
      EXPECT_NEAR(model_gamma(m, h[0], h[1]), VGRAM(vg, p2, p1), 1e-5 * m.SILL);
    }
  }
  // RATIO 4 at ANGLE 0: 10 across is distance 20, 10 along is 10.
  EXPECT_DOUBLE_EQ(model_distance({0, 1, 1, 0, 4}, 0, 10), 20);
  EXPECT_DOUBLE_EQ(model_distance({0, 1, 1, 0, 4}, 10, 0), 10);
  EXPECT_DOUBLE_EQ(model_gamma({1, 5, 10, 0, 1}, 5, 0), 3.75);
  EXPECT_DOUBLE_EQ(model_gamma({1, 5, 10, 0, 1}, 0, 0), 1);
}

struct Recovered {
  FitResult fit;  // the model kept
  FitChoice choice;
  Experimental exp;
};

Recovered fit_simulated(const SphericalModel& truth, std::uint64_t seed, bool isotropic) {
  Sample s = test::simulate_field(truth, 800, 100.0, seed);
  s.z = trend_residuals(s.x, s.y, s.z, 0);
  const DirectionSet dirs{{0, 45, 90, 135}, 22.5};
  Recovered r;
  r.exp = compute_experimental(s, plan_lags(s, {}, {}), dirs, {});
  std::vector<const DirectionalVariogram*> d;
  for (const DirectionalVariogram& v : r.exp.directions) d.push_back(&v);
  double var = 0;
  for (double z : s.z) var += z * z / static_cast<double>(s.size());
  r.choice = choose_fit(fit_points({&r.exp.all}), fit_points(d),
                        {isotropic, r.exp.plan.cutoff, var, dirs.angles});
  r.fit = r.choice.kept;
  return r;
}

// 800 points in a 100 x 100 square, nugget 0.2, sill 1, range 30 along 30
// degrees and 15 across (RATIO 4); the default cutoff is 47. Over 40 seeds
// the fits spread with standard deviations of 0.034 (NUGGET), 0.12 (SILL),
// 6 (RANGE), 10 degrees (ANGLE) and a factor of about 1.5 (RATIO, 1.6 to
// 8.3), with means within a standard error of the truth. Each seed must
// come within three such deviations; the mean over the seeds within three
// standard errors of it (sd / sqrt(8)). (The anisotropic candidate: on two
// of these seeds it is not kept, see below.)
TEST(ModelFit, RecoversASimulatedAnisotropicModel) {
  const SphericalModel truth{0.2, 1.0, 30.0, 30.0, 4.0};
  const int seeds = 8;
  double sum[5] = {};
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const FitResult f = fit_simulated(truth, seed, false).choice.anisotropic;
    ASSERT_FALSE(f.pure_nugget);
    EXPECT_TRUE(f.converged);
    const SphericalModel& m = f.model;
    double angle = m.ANGLE > 120 ? m.ANGLE - 180 : m.ANGLE;  // 30 +- 90 unfolded
    EXPECT_NEAR(m.NUGGET, 0.2, 0.1);
    EXPECT_NEAR(m.SILL, 1.0, 0.36);
    EXPECT_NEAR(m.RANGE, 30, 18);
    EXPECT_NEAR(angle, 30, 30);
    EXPECT_NEAR(std::log(m.RATIO), std::log(4.0), std::log(3.0));
    EXPECT_LE(m.NUGGET, m.SILL);
    const double v[5] = {m.NUGGET, m.SILL, m.RANGE, angle, m.RATIO};
    for (int k = 0; k < 5; ++k) sum[k] += v[k] / seeds;
  }
  EXPECT_NEAR(sum[0], 0.2, 0.036);
  EXPECT_NEAR(sum[1], 1.0, 0.13);
  EXPECT_NEAR(sum[2], 30, 6.5);
  EXPECT_NEAR(sum[3], 30, 11);
  EXPECT_NEAR(sum[4], 4, 1.7);
}

// Isotropic fit of the same field: RATIO 1 and ANGLE 0 by construction;
// the omnidirectional variogram averages the ranges 30 and 15, so RANGE
// lies between them.
TEST(ModelFit, IsotropicFitOfTheOmnidirectionalVariogram) {
  for (int seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const FitResult f = fit_simulated({0.2, 1.0, 30.0, 30.0, 4.0}, seed, true).fit;
    EXPECT_FALSE(f.pure_nugget);
    EXPECT_EQ(f.model.RATIO, 1.0);
    EXPECT_EQ(f.model.ANGLE, 0.0);
    EXPECT_NEAR(f.model.NUGGET, 0.2, 0.1);
    EXPECT_GT(f.model.RANGE, 12);
    EXPECT_LT(f.model.RANGE, 32);
  }
}

// White noise (NUGGET = SILL): no structure, whatever the fit finds in the
// noise of the directional variograms. On 30 seeds the detection held for
// all; a field whose nugget is 80% of its sill was still seen as structured
// on 28 of 30.
TEST(ModelFit, PureNuggetDetected) {
  for (int seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Recovered r = fit_simulated({1.0, 1.0, 30.0, 0.0, 1.0}, seed, false);
    EXPECT_TRUE(r.fit.pure_nugget);
    EXPECT_EQ(r.fit.model.NUGGET, r.fit.model.SILL);
    EXPECT_NEAR(r.fit.model.SILL, 1.0, 0.15);
    EXPECT_EQ(r.fit.model.RATIO, 1.0);
    EXPECT_EQ(r.fit.model.RANGE, r.exp.plan.cutoff);
  }
}

// The default fit keeps the isotropic model on isotropic fields (the share
// of the weighted SS that the anisotropic fit leaves is 0.55 to 0.95 on
// these seeds) and the anisotropic one where the anisotropy is strong
// (RATIO 9: shares 0.14 to 0.38).
TEST(ModelChoice, IsotropicFieldKeepsTheIsotropicModel) {
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Recovered r = fit_simulated({0.2, 1.0, 30.0, 0.0, 1.0}, seed, false);
    ASSERT_TRUE(r.choice.anisotropic_tried);
    EXPECT_FALSE(r.choice.anisotropic_kept) << r.choice.why;
    EXPECT_GT(r.choice.share, kMaxAnisotropicShareOfSS);
    EXPECT_EQ(r.fit.model.RATIO, 1.0);
    EXPECT_GT(r.fit.model.RANGE, 15);  // within a factor of two of the truth
    EXPECT_LT(r.fit.model.RANGE, 60);
    EXPECT_EQ(r.choice.why.rfind("isotropic: ", 0), 0u) << r.choice.why;
  }
}

TEST(ModelChoice, StrongAnisotropyKeepsTheAnisotropicModel) {
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Recovered r = fit_simulated({0.2, 1.0, 30.0, 40.0, 9.0}, seed, false);
    EXPECT_TRUE(r.choice.anisotropic_kept) << r.choice.why;
    EXPECT_LE(r.choice.share, kMaxAnisotropicShareOfSS);
    const double angle = r.fit.model.ANGLE > 130 ? r.fit.model.ANGLE - 180 : r.fit.model.ANGLE;
    EXPECT_NEAR(angle, 40, 30);
    EXPECT_NEAR(std::log(r.fit.model.RATIO), std::log(9.0), std::log(3.0));
    EXPECT_EQ(r.choice.why.rfind("anisotropic: ", 0), 0u) << r.choice.why;
  }
}

// A range of three times the default cutoff: RANGE stops at its bound of
// 1.25 cutoffs, and says so, on both candidates.
TEST(ModelChoice, RangeBeyondTheLagsStopsAtItsBound) {
  for (int seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Recovered r = fit_simulated({0.0, 1.0, 150.0, 0.0, 1.0}, seed, false);
    for (const FitResult* f : {&r.choice.isotropic, &r.choice.anisotropic}) {
      EXPECT_LE(f->model.RANGE, kMaxRangeOverCutoff * r.exp.plan.cutoff * (1 + 1e-9));
    }
    EXPECT_TRUE(r.fit.range_at_bound);
  }
}

// The data that the program's own search, each leaving itself out, finds
// at least `wanted` neighbours for within `radius`.
int data_covered(const DataSet& data, const VariogramRecord& rec, float radius,
                 std::int32_t wanted) {
  const Variogram vg = angle_setup(rec);
  SearchParams sp;
  sp.NCLOSE = wanted;  // the list holds `wanted` when that many lie within
  sp.RADIUS = radius;
  NeighbourList list;
  int n = 0;
  for (std::int32_t i = 1; i <= data.NDATA; ++i) {
    search(data, vg, sp, data.point(i), i, list);
    n += list.NFOUND >= wanted;
  }
  return n;
}

// The suggested search, checked with the program's own search over every
// datum as the cross-validation leaves it out: at least the stated shares
// have NCLOSE and the drift's conditions plus kBeyondDrift neighbours within
// RADIUS, and a slightly shorter RADIUS would leave one of those shares.
TEST(SearchSuggestion, StatedShareOfTheDataHaveEnoughNeighbours) {
  const SphericalModel truths[] = {{0.2, 1.0, 30.0, 0.0, 1.0}, {0.2, 1.0, 30.0, 40.0, 9.0}};
  for (const SphericalModel& truth : truths)
    for (int seed = 1; seed <= 2; ++seed) {
      SCOPED_TRACE("ratio " + std::to_string(truth.RATIO) + " seed " + std::to_string(seed));
      const Recovered r = fit_simulated(truth, seed, false);
      const Sample s = test::simulate_field(truth, 800, 100.0, seed);
      DataSet data;
      for (std::size_t i = 0; i < s.size(); ++i) {
        data.X.push_back(static_cast<float>(s.x[i]));
        data.Y.push_back(static_cast<float>(s.y[i]));
        data.VALUE.push_back(static_cast<float>(s.z[i]));
      }
      data.NDATA = static_cast<std::int32_t>(s.size());
      const VariogramRecord rec = deck_record(r.fit.model);
      const SearchSuggestion q = suggest_search(data, rec, 1);
      EXPECT_EQ(q.NCLOSE, default_nclose(1));
      EXPECT_EQ(q.NCLOSE, 20);
      EXPECT_EQ(q.edge_wanted, 3 + kBeyondDrift);
      auto covered = [&](float radius, std::int32_t wanted) {
        return data_covered(data, rec, radius, wanted);
      };
      const int need = static_cast<int>(std::ceil(kCoveredShare * data.NDATA));
      const int edge_need = static_cast<int>(std::ceil(kEdgeShare * data.NDATA));
      EXPECT_EQ(q.covered, covered(q.RADIUS, q.NCLOSE));
      EXPECT_EQ(q.edge_covered, covered(q.RADIUS, q.edge_wanted));
      EXPECT_GE(covered(q.RADIUS, q.NCLOSE), need);
      EXPECT_GE(covered(q.RADIUS, q.edge_wanted), edge_need);
      const float shorter = std::nextafter(q.RADIUS, 0.0f);
      EXPECT_TRUE(covered(shorter, q.NCLOSE) < need || covered(shorter, q.edge_wanted) < edge_need);
      // And the program's cross-validation with that search estimates at
      // least the share.
      const Comparison c = compare_candidates(data, {{"kept", 1, rec, q.NCLOSE, q.RADIUS}}, {});
      ASSERT_EQ(c.scores[0].failure, "");
      EXPECT_GE(c.scores[0].count, need);
    }
}

}  // namespace
}  // namespace dk::variogram

namespace dk::variogram {
namespace {

// Data on a line, one far from the rest, and a few at one place: the
// suggested RADIUS still covers exactly the stated shares, counted by the
// program's own search (the bucket grid of the rule finds the same
// neighbours as a full scan).
TEST(SearchSuggestion, SharesHoldOnALineWithAFarDatumAndDuplicates) {
  DataSet data;
  auto add = [&](float x, float y) {
    data.X.push_back(x);
    data.Y.push_back(y);
    data.VALUE.push_back(x);
  };
  for (int i = 0; i < 300; ++i) add(static_cast<float>(i) * 0.37f, 0.0f);
  for (int i = 0; i < 5; ++i) add(20.0f, 0.0f);
  add(5000.0f, 0.0f);
  data.NDATA = static_cast<std::int32_t>(data.X.size());
  for (const VariogramRecord& rec :
       {VariogramRecord{0, 1, 10, 0, 1}, VariogramRecord{0, 1, 10, 30, 4}}) {
    const SearchSuggestion q = suggest_search(data, rec, 0);
    auto covered = [&](float radius, std::int32_t wanted) {
      return data_covered(data, rec, radius, wanted);
    };
    EXPECT_EQ(q.covered, covered(q.RADIUS, q.NCLOSE));
    EXPECT_EQ(q.edge_covered, covered(q.RADIUS, q.edge_wanted));
    EXPECT_GE(q.covered, std::ceil(kCoveredShare * data.NDATA));
    EXPECT_LT(q.RADIUS, 100.0f);  // the far datum is not what sets it
  }
}

}  // namespace
}  // namespace dk::variogram
