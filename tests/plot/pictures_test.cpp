/*
 * Renders synthetic cross-validation and variogram pictures to PNG bytes and checks mainly that
 * the bytes decode; layout and colours are not compared. Each builder takes a size and a flag for
 * constant values, so one table of pairs covers normal, empty, single-item and flat data.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plot/cv_plots.h"
#include "plot/png_image.h"
#include "plot/variogram_plots.h"

namespace dk::plot {
namespace {

using testing::PngImage;

CvPicture cv_picture(int n, bool constant) {
  CvPicture p;
  p.title = "cv.dat";
  for (int i = 0; i < n; ++i) {
    const double v = constant ? 3 : std::sin(i * 0.7) * 10 + 20;
    const double e = constant ? 0 : std::cos(i * 1.3) * 2;
    p.points.push_back({i * 7.0, std::fmod(i * 13.0, 50), v, v + e, e, constant ? 0 : 1.5});
  }
  p.summary = {{"Mean error", ".1234E+00", ""}, {"Mean squared error", ".2000E+01", "(.1500E+01)"}};
  p.subtitle = std::to_string(n) + " of " + std::to_string(n + 1) + " data estimated";
  p.summary_caption = "over the estimated data";
  p.not_estimated = {{200.0, 200.0}};
  return p;
}

TEST(CvPicture, RendersForNormalAndDegenerateInputs) {
  for (const auto& [n, constant] : {std::pair{40, false}, {0, false}, {1, false}, {5, true}}) {
    const PngImage png(render_cv_png(cv_picture(n, constant)));
    EXPECT_TRUE(png.ok()) << n;
    EXPECT_GT(png.width(), 0);
  }
  CvPicture odd = cv_picture(3, false);
  // A negative variance and a NaN estimate sit beside one ordinary point, so the renderer has to
  // cope with bad values inside otherwise good data.
  odd.points[0].variance = -1;
  odd.points[1].estimate = NAN;
  EXPECT_TRUE(PngImage(render_cv_png(odd)).ok());
}

VariogramPicture variogram_picture(int lags, bool constant) {
  VariogramPicture p;
  p.title = "grid.dat";
  for (const char* label : {"all", "0°", "45°", "90°", "135°"}) {
    VariogramCurve c;
    c.label = label;
    for (int k = 1; k <= lags; ++k) {
      c.lags.push_back({k * 10.0, constant ? 2 : 1 + std::min(k, 6) * 0.5, 20 * k});
    }
    // The model rises from 1 to 4 at distance 60 (i = 20), then stays flat to 150; it is there
    // even when lags is 0.
    for (int i = 0; i <= 50; ++i) c.model.push_back({i * 3.0, 1 + std::min(i * 3.0 / 60, 1.0) * 3});
    p.curves.push_back(c);
  }
  p.map.n = 9;
  p.map.cell = 10;
  // 81 values fill the 9 by 9 map; every seventh, from cell 0, is NaN, so even the constant map
  // has gaps.
  for (int i = 0; i < 81; ++i) p.map.gamma.push_back(i % 7 == 0 ? NAN : (constant ? 2 : i * 0.1));
  p.model_text = "1.0  4.0  60.0  30.0  2.0";
  return p;
}

TEST(VariogramPicture, RendersForNormalAndDegenerateInputs) {
  for (const auto& [lags, constant] : {std::pair{15, false}, {0, false}, {1, false}, {4, true}}) {
    const PngImage png(render_variogram_png(variogram_picture(lags, constant)));
    EXPECT_TRUE(png.ok()) << lags;
  }
  EXPECT_TRUE(PngImage(render_variogram_png(VariogramPicture{})).ok());
}

}  // namespace
}  // namespace dk::plot
