/*
 * Parses the arguments after the program's name and runs the export, both within run_tool.
 */
#include <vector>

#include "companion/cli.h"
#include "export/export_command.h"

int main(int argc, char** argv) {
  return dk::tool::run_tool("driftkrig-export", [&] {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dk::exporter::run_export(dk::exporter::parse_command_line(args));
  });
}
