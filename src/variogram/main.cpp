// driftkrig-variogram: experimental variograms of a deck's data and the
// deck's variogram model fitted to them.
#include <string>
#include <vector>

#include "companion/cli.h"
#include "variogram/command.h"
#include "variogram/options.h"

int main(int argc, char** argv) {
  using namespace dk::variogram;
  return dk::companion::run_tool(kProgramName, [&] {
    const Options opt = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!dk::companion::wrote_help_or_version(kProgramName, opt.help, opt.version, help_text))
      dk::companion::write_stdout(run_command(opt));
    return 0;
  });
}
