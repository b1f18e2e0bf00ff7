/*
 * Parses the arguments after the program's name and runs the export, returning run_tool's result
 * as exit status.
 */
#include <vector>

#include "companion/cli.h"
#include "exporter/export_command.h"

int main(int argc, char** argv) {
  return dk::companion::run_tool("driftkrig-export", [&] {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dk::exporter::run_export(dk::exporter::parse_command_line(args));
  });
}
