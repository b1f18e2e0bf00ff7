#include "plot/variogram_plots.h"

#include "plot/canvas.h"
#include "plot/chart.h"

namespace dk::plot {

std::string render_variogram_png(const VariogramPicture& picture) {
  Canvas canvas(1200, 720);
  canvas.text(600, 14, picture.title, kTitleFont, Align::centre, Align::start, true);
  return canvas.png();
}

}  // namespace dk::plot
