#pragma once
// Experimental variograms with the fitted model, one panel per direction, and
// a variogram map.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dk::plot {

struct LagPoint {
  double distance, semivariance;
  std::int64_t pairs;
};

struct VariogramCurve {
  std::string label;           // e.g. "all" (titled "All directions"), "0°", "45°"
  std::vector<LagPoint> lags;  // experimental points (drawn sized by pairs)
  std::vector<std::pair<double, double>> model;  // fitted model sampled (h, gamma)
};

struct VariogramMapGrid {     // semivariance over a grid of lag vectors (hx, hy)
  int n = 0;                  // n x n cells, centred on lag (0, 0)
  double cell = 0;            // cell width in deck units
  std::vector<double> gamma;  // row-major, north row first, each row west to east; NaN = no pairs
};

struct VariogramPicture {
  std::string title;
  std::vector<VariogramCurve> curves;
  VariogramMapGrid map;    // n == 0: no map panel
  std::string model_text;  // the fitted record, written after "Fitted model:"
};

// PNG bytes; lags with no pairs or non-finite numbers are not drawn, NaN map
// cells are left blank. Throws std::runtime_error when cairo fails.
std::string render_variogram_png(const VariogramPicture& picture);

}  // namespace dk::plot
