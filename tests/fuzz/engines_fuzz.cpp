// Fuzz target: the fast engine against the plain one on any deck: the same
// standard output, standard error, exit status and GRID.OUT, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/byte_source.h"
#include "driver/program.h"
#include "base/sink.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err, grid;
  bool over_budget = false;
};

Outcome run(const dk::Engine& engine) {
  std::remove("GRID.OUT");
  dk::StringSource in("");
  dk::StringSink out, err;
  dk::ProgramIo io{in, out, err};
  Outcome o;
  try {
    o.status = dk::run_program({"fuzz.dat"}, io, engine);
  } catch (const dk::PointBudgetExceeded&) {
    o.over_budget = true;
    return o;
  }
  o.out = out.text;
  o.err = err.text;
  std::ifstream g("GRID.OUT", std::ios::binary);
  std::ostringstream s;
  s << g.rdbuf();
  o.grid = s.str();
  return o;
}

bool ready = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/driftkrig-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  ready = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ready) LLVMFuzzerInitialize(nullptr, nullptr);
  {
    std::ofstream deck("fuzz.dat", std::ios::binary | std::ios::trunc);
    deck.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  dk::Engine plain;
  plain.plain = true;
  plain.max_points = 20000;
  dk::Engine fast;
  fast.threads = 3;
  fast.max_points = 20000;
  const Outcome a = run(plain);
  const Outcome b = run(fast);
  if (a.over_budget != b.over_budget || a.status != b.status || a.out != b.out ||
      a.err != b.err || a.grid != b.grid) {
    std::fprintf(stderr, "engines differ: status %d vs %d\n", a.status, b.status);
    std::abort();
  }
  return 0;
}
