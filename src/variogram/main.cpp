// driftkrig-variogram: experimental variograms of a deck's data and the
// deck's variogram model fitted to them.
#include <cstdio>
#include <string>
#include <vector>

#include "companion/cli.h"
#include "variogram/command.h"
#include "variogram/options.h"

namespace {

void print(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw dk::tool::ToolFailure("write error on standard output");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dk::vario;
  return dk::tool::run_tool(kProgramName, [&] {
    const Options opt = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (opt.help) print(help_text());
    else if (opt.version) print(dk::tool::version_text(kProgramName));
    else print(run_command(opt));
    return 0;
  });
}
