// Command-line conventions shared by the companion commands: usage errors
// exit 2 with a hint, every other failure one line on stderr and exit 1.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dk {
struct RunFailure;
}

namespace dk::companion {

// A mistake on the command line (exit status 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Any other reason the command cannot do its job (exit status 1).
struct ToolFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The program's failure report (several CR LF lines) as one plain line.
// The program's failures are its own type, not std::exception: code that
// calls the program's parts translates them into ToolFailure naming what it
// was doing; run_tool reports one that escapes with this line.
std::string failure_line(const RunFailure& f);

// Makes the standard descriptors safe first (a closed standard output ends
// the command at once, before any file is read or written), then runs `body`
// and turns what it throws into the message and exit status above; returns
// body's own status otherwise.
int run_tool(std::string_view prog, const std::function<int()>& body);

// All of `text` to standard output, flushed; a ToolFailure when it cannot go
// out (a full device, a closed pipe).
void write_stdout(std::string_view text);

// A companion's first step: with `help`, `help_text` to standard output,
// else with `version`, the version text; true when either went out (the
// command is then done, with exit status 0).
bool wrote_help_or_version(std::string_view prog, bool help, bool version,
                           std::string (*help_text)());

// The --version text: "PROG (driftkrig) VERSION\n".
std::string version_text(std::string_view prog);
// The version number alone ("1.2.0"), for notes in the files written.
std::string version_number();

}  // namespace dk::companion
