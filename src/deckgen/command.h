// driftkrig-deck: a deck from point samples, or a deck explained.
#pragma once

#include "deckgen/options.h"

namespace dk::deckgen {

// The exit status; failures are thrown as UsageError or ToolFailure.
int run_command(const Options& opt);

}  // namespace dk::deckgen
