#include "plot/cv_plots.h"

#include "plot/canvas.h"
#include "plot/chart.h"

namespace dk::plot {

std::string render_cv_png(const CvPicture& picture) {
  Canvas canvas(1200, 520);
  canvas.text(600, 14, picture.title, kTitleFont, Align::centre, Align::start, true);
  return canvas.png();
}

}  // namespace dk::plot
