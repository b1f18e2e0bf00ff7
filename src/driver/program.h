// The run driver: deck name, deck, IOPT, the run, and the two endings.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/failure.h"
#include "base/sink.h"
#include "deck/free_format.h"
#include "report/grid_file.h"
#include "report/report.h"
#include "runs/engine_settings.h"
#include "runs/point_runner.h"

namespace dk {

struct ProgramIo {
  ByteSource& in;  // only the answer to the file-name prompt
  ByteSink& out;   // prompt, report, stop message
  ByteSink& err;   // failure reports and warnings
};

inline constexpr const char* kPrompt =
    "File name missing or blank - please enter file name\r\nUNIT 5? ";
inline constexpr const char* kStopMessage = "Stop - Program terminated.\r\n";

// What a program built on this driver changes (driftkrig-mpi): where the
// runs read the opened deck from, and where their points go. Empty: the
// program's own (the descriptor itself; LocalPointRunner).
struct ProgramHooks {
  std::function<std::unique_ptr<ByteSource>(int deck_fd)> deck_source;
  PointRunner* runner = nullptr;
  // The error a write to standard output is known to meet before any is
  // made (0: none known), reported as the first write's failure would be.
  int stdout_error = 0;
};

// The whole program for the command-line arguments `args` (without the
// program name). Returns the exit status. The engine changes how fast the
// output comes, never what it is; the program itself always runs the default.
int run_program(const std::vector<std::string>& args, ProgramIo& io,
                const EngineSettings& engine = {}, const ProgramHooks& hooks = {});

// The deck read from `deck` and the run its IOPT selects, its points going
// to `runner`.
void run_selected(FreeFormatReader& deck, Report& report, ByteSink& warnings, GridFile& grid,
                  const EngineSettings& engine, PointRunner& runner);

// Any exception as the failure the program reports for it.
RunFailure failure_of(std::exception_ptr e);

// run_program on the process's own arguments and standard streams.
int run_main(int argc, char** argv, const EngineSettings& engine = {},
             const ProgramHooks& hooks = {});

}  // namespace dk
