// The model chooser keeps what the simulated fields were made of, and what
// it keeps is what its own table ranks first.
#include <gtest/gtest.h>

#include <cmath>

#include "companion/deck_input.h"
#include "variogram/chooser.h"
#include "variogram/residuals.h"
#include "variogram/simulate.h"

namespace dk::variogram {
namespace {

// The field plus a trend of `order` (0: none) rising by some twenty sills
// across the square, as a deck's floats.
DataSet field(const SphericalModel& m, int order, std::uint64_t seed, int n = 600) {
  const Sample s = test::simulate_field(m, n, 100.0, seed);
  DataSet d;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double u = s.x[i] / 100, w = s.y[i] / 100;
    double trend = 0;
    if (order == 1) trend = 30 * u + 20 * w;
    if (order == 2) trend = 30 * u + 20 * w - 300 * (u - 0.5) * (u - 0.5) - 200 * u * w;
    d.X.push_back(static_cast<float>(s.x[i]));
    d.Y.push_back(static_cast<float>(s.y[i]));
    d.VALUE.push_back(static_cast<float>(s.z[i] + trend));
  }
  d.NDATA = static_cast<std::int32_t>(s.size());
  return d;
}

// The rule's order after the drift terms: isotropic, anisotropic, pure nugget.
int kind_of(const Candidate& c) {
  return c.vg.NUGGET == c.vg.SILL ? 2 : c.vg.RATIO != 1.0f ? 1 : 0;
}

// `fits` fitted candidates (and the deck's), then the refined ones: per
// drift order (one or two) the isotropic and perhaps the anisotropic one,
// structured, each with its variance fitted to its errors and
// cross-validating no worse than the fit it started from (but for the
// floats of the variance's scaling).
void expect_fits_then_refined(const ModelChoice& m, std::size_t fits) {
  const auto& c = m.comparison.candidates;
  ASSERT_GE(c.size(), fits + 1);
  ASSERT_LE(c.size(), fits + 2 * static_cast<std::size_t>(kCvSearchedOrders));
  for (std::size_t i = 0; i < fits; ++i) EXPECT_EQ(c[i].name.find("refined"), std::string::npos);
  EXPECT_EQ(c[fits].name, "isotropic, refined");
  std::vector<std::int32_t> orders;
  for (std::size_t i = fits; i < c.size(); ++i) {
    if (c[i].name == "isotropic, refined") {
      orders.push_back(c[i].ISTAT);
      EXPECT_EQ(c[i].vg.RATIO, 1.0f);
    } else {
      EXPECT_EQ(c[i].name, "anisotropic, refined");
      EXPECT_EQ(c[i].ISTAT, orders.back());
    }
    EXPECT_LT(c[i].vg.NUGGET, c[i].vg.SILL) << candidate_label(c[i]);
    EXPECT_NEAR(m.comparison.scores[i].MSSE, 1.0, 0.05) << candidate_label(c[i]);
    EXPECT_TRUE(std::isnan(m.wss[i]));
    const std::string fit = c[i].name.substr(0, c[i].name.find(','));
    for (std::size_t j = 0; j < fits; ++j)
      if (c[j].name == fit && c[j].ISTAT == c[i].ISTAT) {
        EXPECT_LE(m.comparison.scores[i].MSE, m.comparison.scores[j].MSE * 1.001f) << fit;
      }
  }
  EXPECT_LE(orders.size(), static_cast<std::size_t>(kCvSearchedOrders));
  if (orders.size() == 2) {
    EXPECT_NE(orders[0], orders[1]);
  }
}

// The kept candidate is eligible, within the noise margin of the best
// eligible score, no eligible candidate before it in the order is within it, and the
// sentence names exactly it.
void expect_rule_holds(const ModelChoice& m) {
  ASSERT_GE(m.kept, 0) << m.why;
  const auto& s = m.comparison.scores;
  const auto& c = m.comparison.candidates;
  float best = INFINITY;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (m.eligible[i]) best = std::min(best, s[i].common_MSE);
  const auto k = static_cast<std::size_t>(m.kept);
  EXPECT_TRUE(m.eligible[k]);
  EXPECT_GE(s[k].count, m.needed);
  EXPECT_LE(s[k].common_MSE, best * (1 + kNoiseMargin));
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!m.eligible[i] || i == k || !(s[i].common_MSE <= best * (1 + kNoiseMargin))) continue;
    const int ti = polynomial_terms(c[i].ISTAT), tk = polynomial_terms(c[k].ISTAT);
    EXPECT_TRUE(ti > tk || (ti == tk && kind_of(c[i]) >= kind_of(c[k]))) << candidate_label(c[i]);
  }
  EXPECT_EQ(m.why.find("Kept: " + candidate_label(c[k])), 0u) << m.why;
  EXPECT_EQ(m.why.find("Kept:", 1), std::string::npos) << m.why;
}

// A linear or quadratic trend plus a spherical residual: that drift order
// (or one above) and a structured model.
TEST(ModelChooser, KeepsTheTrendsOrderAndAStructuredModel) {
  const SphericalModel residual{0.1, 1.0, 30.0, 0.0, 1.0};
  for (int order : {1, 2})
    for (std::uint64_t seed : {1, 2}) {
      SCOPED_TRACE("order " + std::to_string(order) + " seed " + std::to_string(seed));
      const ModelChoice m = choose_model(field(residual, order, seed), {});
      expect_rule_holds(m);
      const Candidate& k = m.kept_candidate();
      EXPECT_GE(k.ISTAT, order) << m.why;
      EXPECT_LE(k.ISTAT, order + 1) << m.why;
      EXPECT_NE(kind_of(k), 2) << m.why;
      expect_fits_then_refined(m, 12);  // 4 orders x 3 models
    }
}

// The recovery seeds of the fit's tests: isotropic fields keep an isotropic
// model, fields of RATIO 9 an anisotropic one.
TEST(ModelChooser, KeepsTheRightIsotropy) {
  const SphericalModel iso{0.2, 1.0, 30.0, 0.0, 1.0}, aniso{0.2, 1.0, 30.0, 40.0, 9.0};
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ChoiceSetup setup;
    setup.ISTAT = 0;
    const ModelChoice a = choose_model(field(iso, 0, seed, 800), setup);
    expect_rule_holds(a);
    EXPECT_EQ(kind_of(a.kept_candidate()), 0) << a.why;
    const ModelChoice b = choose_model(field(aniso, 0, seed, 800), setup);
    expect_rule_holds(b);
    EXPECT_EQ(kind_of(b.kept_candidate()), 1) << b.why;
  }
}

// Fixed choices hold: one drift order, NCLOSE for every fitted candidate,
// isotropic only; the deck's own model is a candidate, and one that
// estimates too few data is listed and not kept.
TEST(ModelChooser, FixedChoicesAndTheDecksOwnModel) {
  const DataSet d = field({0.1, 1.0, 30.0, 0.0, 1.0}, 1, 5, 300);
  ChoiceSetup setup;
  setup.ISTAT = 1;
  setup.NCLOSE = 12;
  setup.isotropic = true;
  setup.deck = Candidate{"deck", 0, {0.1f, 1.0f, 30.0f, 0.0f, 1.0f}, 16, 1.0f};  // a tiny RADIUS
  const ModelChoice m = choose_model(d, setup);
  expect_rule_holds(m);
  // The deck, pure nugget, isotropic and its refinement (of the one order).
  expect_fits_then_refined(m, 3);
  EXPECT_EQ(m.comparison.candidates[0].name, "deck");
  EXPECT_FALSE(m.eligible[0]);
  EXPECT_NE(m.kept, 0);
  ASSERT_EQ(m.comparison.candidates.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(m.comparison.candidates[i].ISTAT, 1);
    EXPECT_EQ(m.comparison.candidates[i].NCLOSE, 12);
    EXPECT_EQ(m.comparison.candidates[i].vg.RATIO, 1.0f);
  }
  // NCLOSE 5 fixed: the orders whose NMIN (2, 3, 6, 11) is below it.
  ChoiceSetup five;
  five.NCLOSE = 5;
  const ModelChoice f = choose_model(d, five);
  expect_rule_holds(f);
  ASSERT_EQ(f.orders.size(), 2u);
  for (const Candidate& c : f.comparison.candidates) {
    EXPECT_LE(c.ISTAT, 1);
    EXPECT_EQ(c.NCLOSE, 5);
  }
}

// The examples and a quadratic-drift deck (ISTAT 2, NCLOSE 24, as decks of
// real data have it): the rule holds, and the kept candidate cross-validates
// at least as well as the deck's own model (within the noise margin).
TEST(ModelChooser, NoWorseThanTheDecksOwnModel) {
  struct Deck {
    std::string name;
    DataSet data;
    Candidate own;
  };
  std::vector<Deck> decks;
  for (const char* name : {"cv.dat", "grid.dat"}) {
    const companion::DeckContents d = companion::load_deck(std::string(EXAMPLES_DIR) + "/" + name);
    decks.push_back({name, d.data, {"deck", d.sp.ISTAT, d.vg, d.sp.NCLOSE, d.sp.RADIUS}});
  }
  decks.push_back({"quadratic",
                   field({0.1, 1.0, 30.0, 0.0, 1.0}, 2, 7, 400),
                   {"deck", 2, {0.1f, 1.0f, 30.0f, 0.0f, 1.0f}, 24, 200.0f}});
  for (const Deck& d : decks) {
    SCOPED_TRACE(d.name);
    ChoiceSetup setup;
    setup.deck = d.own;
    const ModelChoice m = choose_model(d.data, setup);
    expect_rule_holds(m);
    ASSERT_TRUE(m.eligible[0]);
    const auto& s = m.comparison.scores;
    EXPECT_LE(s[static_cast<std::size_t>(m.kept)].common_MSE, s[0].common_MSE * (1 + kNoiseMargin))
        << m.why;
  }
}

}  // namespace
}  // namespace dk::variogram
