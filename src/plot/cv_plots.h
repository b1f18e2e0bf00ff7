#pragma once
// Cross-validation picture: estimate against value with the 1:1 line, a
// histogram of standardized errors error/sqrt(variance) with the standard
// normal density, a map of the errors at the data locations (colour by sign,
// marker area by magnitude; the data not estimated as grey rings), and the
// summary statistics as text.
#include <string>
#include <utility>
#include <vector>

namespace dk::plot {

struct CvPoint {
  double x, y, value, estimate, error, variance;
};

struct CvSummaryItem {
  std::string label;
  std::string value;  // as shown
  std::string aside;  // a second figure after it, in muted text ("" for none)
};

struct CvPicture {
  std::string title;
  std::string subtitle;                                  // under the title ("" for none)
  std::vector<CvPoint> points;                           // estimated data only
  std::vector<std::pair<double, double>> not_estimated;  // x, y: marked on the map of errors
  std::string summary_caption;                           // above the statistics ("" for none)
  std::vector<CvSummaryItem> summary;
};

// PNG bytes. Points with non-finite numbers are left out of the panels that
// need them; the histogram leaves out points whose variance is not positive.
// Throws std::runtime_error when cairo fails.
std::string render_cv_png(const CvPicture& picture);

}  // namespace dk::plot
