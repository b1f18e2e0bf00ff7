// driftkrig-variogram as a whole: the deck read, the variograms and the fit,
// the outputs written, the report returned for standard output.
#pragma once

#include <string>

#include "variogram/options.h"

namespace dk::variogram {

// Every output file is complete or absent: on any failure (ToolFailure)
// nothing is written and nothing printed.
std::string run_command(const Options& opt);

}  // namespace dk::variogram
