// The model chooser on the GIS example's zinc samples: against a brute-force
// search over spherical models, drift orders and the rule's searches.
#include <gtest/gtest.h>

#include <cmath>

#include "companion/deck_input.h"
#include "deckgen/fixtures.h"
#include "variogram/chooser.h"
#include "variogram/search_fit.h"

namespace dk::deckgen::testing {
namespace {

TEST(ZincChoice, NoWorseThanTheBestSphericalModelOfABruteForceSearch) {
  Scratch s;
  const auto r = run_deck(s.dir, {"--value", "zinc", "--origin", "auto", "--cv",
                                  std::string(EXAMPLES_DIR) + "/gis/samples.gpkg", "zinc.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  const companion::DeckContents deck = companion::load_deck(s / "zinc.dat");
  variogram::ChoiceSetup setup;
  setup.deck = variogram::Candidate{"deck", deck.sp.ISTAT, deck.vg, deck.sp.NCLOSE, deck.sp.RADIUS};
  const variogram::ModelChoice m = variogram::choose_model(deck.data, setup);
  const variogram::Candidate& kept = m.kept_candidate();
  const float kept_mse = m.comparison.scores[static_cast<std::size_t>(m.kept)].MSE;
  ASSERT_EQ(m.comparison.scores[static_cast<std::size_t>(m.kept)].count, deck.data.NDATA);
  // The deck's own model is driftkrig-deck's: the chooser's kept one.
  EXPECT_EQ(deck.sp.ISTAT, kept.ISTAT);
  EXPECT_EQ(deck.vg.NUGGET, kept.vg.NUGGET);
  EXPECT_EQ(deck.vg.RANGE, kept.vg.RANGE);
  // Every drift order has a structured fit: the rise of the lags is not
  // taken for a pure nugget.
  for (const variogram::OrderFit& o : m.orders) {
    EXPECT_LT(o.isotropic.model.NUGGET, 0.9 * o.isotropic.model.SILL) << o.ISTAT;
  }
  // Brute force: isotropic spherical models of every nugget share and
  // range on a grid, each drift order with the rule's search, every datum
  // estimated.
  float best = INFINITY;
  std::string best_label;
  std::vector<variogram::Candidate> grid;
  for (std::int32_t istat = 0; istat <= 3; ++istat)
    for (int share = 0; share <= 9; ++share)
      for (int range = 1; range <= 16; ++range) {
        const float sill = 100.0f, nugget = sill * static_cast<float>(share) / 10.0f;
        const VariogramRecord vg{nugget, sill, 60.0f * static_cast<float>(range), 0.0f, 1.0f};
        const variogram::SearchSuggestion q = variogram::suggest_search(deck.data, vg, istat);
        grid.push_back({"brute", istat, vg, q.NCLOSE, q.RADIUS});
      }
  const variogram::Comparison c = variogram::compare_candidates(deck.data, grid, EngineSettings{});
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (c.scores[i].failure.empty() && c.scores[i].count == deck.data.NDATA &&
        c.scores[i].MSE < best) {
      best = c.scores[i].MSE;
      best_label = variogram::candidate_label(grid[i]) + " share " +
                   std::to_string(grid[i].vg.NUGGET / grid[i].vg.SILL) + " range " +
                   std::to_string(grid[i].vg.RANGE);
    }
  // Structured, its kriging variance fitted to the errors: not the flat
  // variance of a pure nugget.
  EXPECT_LT(kept.vg.NUGGET, kept.vg.SILL) << m.why;
  EXPECT_NEAR(m.comparison.scores[static_cast<std::size_t>(m.kept)].MSSE, 1.0, 0.1) << m.why;
  EXPECT_LE(kept_mse, 1.1 * best) << m.why << "\nbest of the brute force: " << best << " "
                                  << best_label;
  // Half the old default's 35.3 (a pure nugget of ISTAT 0, NCLOSE 16).
  EXPECT_LT(kept_mse, 0.7 * 35.3) << m.why;
  std::printf("kept %s MSE %g; brute force best %g (%s)\n",
              variogram::candidate_label(kept).c_str(), static_cast<double>(kept_mse),
              static_cast<double>(best), best_label.c_str());
}

}  // namespace
}  // namespace dk::deckgen::testing
