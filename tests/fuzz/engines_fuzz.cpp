// Fuzz target: the fast engine against the plain one on any deck: the same
// standard output, standard error, exit status and GRID.OUT, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/deck_budget.h"
#include "support/program_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string deck(reinterpret_cast<const char*>(data), size);
  if (!dk::test::within_budget(deck)) return 0;
  dk::EngineSettings plain;
  plain.plain = true;
  dk::EngineSettings fast;
  fast.threads = 3;
  const dk::test::ProgramOutcome a = dk::test::run_deck(deck, plain);
  const dk::test::ProgramOutcome b = dk::test::run_deck(deck, fast);
  if (!(a == b)) {
    std::fprintf(stderr, "engines differ: status %d vs %d\n", a.status, b.status);
    std::abort();
  }
  return 0;
}
