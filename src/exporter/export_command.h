// driftkrig-export: a finished run's results turned into another format.
#pragma once

#include "exporter/command_line.h"

namespace dk::exporter {

// Does what the command line asks; failures are ToolFailure (exit 1) or
// UsageError (exit 2), and leave no output behind. Returns the exit status.
int run_export(const CommandLine& cl);

}  // namespace dk::exporter
