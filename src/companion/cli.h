// Command-line conventions shared by the companion commands: usage errors
// exit 2 with a hint, every other failure one line on stderr and exit 1.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dk::tool {

// A mistake on the command line (exit status 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Any other reason the command cannot do its job (exit status 1).
struct ToolFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes the standard descriptors safe first (a closed standard output ends
// the command at once, before any file is read or written), then runs `body`
// and turns what it throws into the message and exit status above; returns
// body's own status otherwise.
int run_tool(std::string_view prog, const std::function<int()>& body);

// All of `text` to standard output, flushed; a ToolFailure when it cannot go
// out (a full device, a closed pipe).
void write_stdout(std::string_view text);

// The --version text: "PROG (driftkrig) VERSION\n".
std::string version_text(std::string_view prog);
// The version number alone ("1.1.0"), for notes in the files written.
std::string version_number();

}  // namespace dk::tool
