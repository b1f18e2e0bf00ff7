// The run driver: deck name, deck, IOPT, the run, and the two endings.
#pragma once

#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/sink.h"
#include "runs/engine.h"

namespace dk {

struct ProgramIo {
  ByteSource& in;   // only the answer to the file-name prompt
  ByteSink& out;    // prompt, report, stop message
  ByteSink& err;    // failure reports and warnings
};

inline constexpr const char* kPrompt =
    "File name missing or blank - please enter file name\r\nUNIT 5? ";
inline constexpr const char* kStopMessage = "Stop - Program terminated.\r\n";

// The whole program for the command-line arguments `args` (without the
// program name). Returns the exit status. The engine changes how fast the
// output comes, never what it is; the program itself always runs the default.
int run_program(const std::vector<std::string>& args, ProgramIo& io,
                const Engine& engine = {});

// run_program on the process's own arguments and standard streams.
int run_main(int argc, char** argv, const Engine& engine = {});

}  // namespace dk
