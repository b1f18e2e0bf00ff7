// The command line of driftkrig-export.
#pragma once

#include <string>
#include <vector>

#include "exporter/grid_raster.h"

namespace dk::exporter {

struct CommandLine {
  std::string deck, results, output;
  std::string format;                         // -of; "" to go by the extension
  std::string crs;                            // --crs
  std::vector<std::string> creation_options;  // -co
  bool band_given = false;
  Bands bands = Bands::both;  // -b
  bool force = false;
  bool help = false, version = false;
};

// GNU style: options anywhere before "--", long options also as
// --name=value. A mistake is a UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string help_text();

}  // namespace dk::exporter
