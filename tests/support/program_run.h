// The whole program run in this process on a deck, in a scratch directory
// of its own, with its streams in memory and GRID.OUT read back.
#pragma once

#include <string>

#include "base/sink.h"
#include "runs/engine_settings.h"

namespace dk::test {

struct ProgramOutcome {
  int status = -1;
  std::string out, err;  // standard output and standard error
  std::string grid;      // GRID.OUT, empty when there is none
  bool operator==(const ProgramOutcome&) const = default;
};

// Where standard output and error go instead of memory, when given (the
// outcome's text of that stream then stays empty).
struct Streams {
  ByteSink* out = nullptr;
  ByteSink* err = nullptr;
};

// `deck` as the file deck.dat, named on the command line.
ProgramOutcome run_deck(const std::string& deck, const EngineSettings& engine = {},
                        const Streams& streams = {});

}  // namespace dk::test
