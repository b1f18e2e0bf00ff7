/*
 * Turns argv, less the program name, into options and runs the command inside run_tool.
 */
#include <vector>

#include "companion/cli.h"
#include "deckgen/command.h"

int main(int argc, char** argv) {
  return dk::companion::run_tool(dk::deckgen::kProgramName, [&] {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dk::deckgen::run_command(dk::deckgen::parse_arguments(args));
  });
}
