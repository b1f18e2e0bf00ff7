// The program with the plain engine (full scan, one thread): the reference
// that benchmarks time the fast engine against. Not installed.
#include <string>
#include <vector>

#include "driver/byte_source.h"
#include "driver/program.h"
#include "report/fd_sink.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dk::FdSource in(0);
  dk::FdSink out(1);
  dk::FdSink err(2);
  dk::ProgramIo io{in, out, err};
  dk::Engine plain;
  plain.plain = true;
  return dk::run_program(args, io, plain);
}
