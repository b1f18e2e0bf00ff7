// driftkrig-variogram: experimental variograms of a deck's data and the
// deck's variogram model fitted to them.
#include <string>
#include <vector>

#include "companion/cli.h"
#include "variogram/command.h"
#include "variogram/options.h"

int main(int argc, char** argv) {
  using namespace dk::vario;
  return dk::tool::run_tool(kProgramName, [&] {
    const Options opt = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    using dk::tool::write_stdout;
    if (opt.help) write_stdout(help_text());
    else if (opt.version) write_stdout(dk::tool::version_text(kProgramName));
    else write_stdout(run_command(opt));
    return 0;
  });
}
