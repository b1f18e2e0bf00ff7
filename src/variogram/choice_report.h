// The model chooser's table and what it says under it.
#pragma once

#include <string>

#include "variogram/chooser.h"

namespace dk::variogram {

// Every candidate with its figures, the kept one marked, the sentence that
// says why, and where a drift order's residuals still show a trend.
std::string choice_text(const ModelChoice& m);

}  // namespace dk::variogram
