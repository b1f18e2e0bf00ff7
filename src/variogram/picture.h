// The picture of --png: experimental variograms with the fitted model per
// direction, and the variogram map.
#pragma once

#include <string>

#include "plot/variogram_plots.h"
#include "variogram/analysis.h"

namespace dk::variogram {

inline constexpr int kModelSamples = 200;

plot::VariogramPicture variogram_picture(const Analysis& a, const std::string& title,
                                         const std::string& record_text);

}  // namespace dk::variogram
