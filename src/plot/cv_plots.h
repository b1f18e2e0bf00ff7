#pragma once
// Cross-validation picture: estimate against value with the 1:1 line, a
// histogram of standardized errors error/sqrt(variance) with the standard
// normal density, a map of the errors at the data locations (colour by sign,
// marker area by magnitude), and the summary statistics as text.
#include <string>
#include <utility>
#include <vector>

namespace dk::plot {

struct CvPoint {
  double x, y, value, estimate, error, variance;
};

struct CvPicture {
  std::string title;
  std::vector<CvPoint> points;                               // estimated data only
  std::vector<std::pair<std::string, std::string>> summary;  // label, value text (as printed)
};

// PNG bytes. Points with non-finite numbers are left out of the panels that
// need them; the histogram leaves out points whose variance is not positive.
// Throws std::runtime_error when cairo fails.
std::string render_cv_png(const CvPicture& picture);

}  // namespace dk::plot
