#include <gtest/gtest.h>

#include <cmath>

#include "variogram/analysis.h"
#include "variogram/picture.h"

namespace dk::variogram {
namespace {

// A 5 x 5 lattice whose values rise along x: structure, and more along x.
companion::DeckContents lattice_deck() {
  companion::DeckContents d;
  d.path = "lattice.dat";
  d.IOPT = companion::kCrossValidation;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      d.data.X.push_back(static_cast<float>(x));
      d.data.Y.push_back(static_cast<float>(y));
      d.data.VALUE.push_back(static_cast<float>(x * x + 0.3 * y));
    }
  d.data.NDATA = 25;
  return d;
}

TEST(VariogramPicture, CurvesMapAndModel) {
  Options opt;
  opt.cutoff = 3;
  opt.width = 1;
  const Analysis a = analyse(lattice_deck(), opt, true);
  const plot::VariogramPicture p = variogram_picture(a, "lattice.dat", "record");
  ASSERT_EQ(p.curves.size(), 5u);
  EXPECT_EQ(p.curves[0].label, "all");
  EXPECT_EQ(p.curves[1].label, "0\u00b0");
  EXPECT_EQ(p.curves[4].label, "135\u00b0");
  EXPECT_EQ(p.curves[0].lags.size(), 3u);  // lags with pairs only
  EXPECT_EQ(p.curves[0].lags[0].pairs, a.exp.all.lags[0].pairs);
  for (std::size_t c = 1; c < p.curves.size(); ++c) {
    const auto& model = p.curves[c].model;
    ASSERT_EQ(model.size(), static_cast<std::size_t>(kModelSamples) + 1);
    EXPECT_EQ(model.front().first, 0.0);
    EXPECT_DOUBLE_EQ(model.front().second, a.fit.model.NUGGET);
    EXPECT_DOUBLE_EQ(model.back().first, 3.0);
  }
  // The omnidirectional curve gets the model only when it is the same in
  // every direction.
  EXPECT_EQ(p.curves[0].model.empty(), a.fitted_directions);
  EXPECT_EQ(p.map.n, 7);
  EXPECT_EQ(p.map.gamma.size(), 49u);
  EXPECT_TRUE(std::isnan(p.map.gamma[24]));  // the centre: no pair at distance 0
  EXPECT_EQ(p.model_text, "record");
}

}  // namespace
}  // namespace dk::variogram
