// The program with the plain engine (full scan, one thread): the reference
// that benchmarks time the fast engine against. Not installed.
#include "driver/program.h"

int main(int argc, char** argv) {
  dk::EngineSettings plain;
  plain.plain = true;
  return dk::run_main(argc, argv, plain);
}
