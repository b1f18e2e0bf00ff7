/*
 * Runs the program in-process on a deck in a temporary directory, then gathers its status, streams
 * and GRID.OUT; the working directory it switches belongs to the whole process, so runs must not
 * overlap in threads.
 */
#include "support/program_run.h"

#include <stdexcept>
#include <unistd.h>

#include "base/byte_source.h"
#include "driver/program.h"
#include "support/files.h"

namespace dk::test {
namespace {

// Changes the working directory for its lifetime.
struct InDirectory {
  std::string old;
  explicit InDirectory(const std::string& dir) {
    char* cwd = get_current_dir_name();
    if (!cwd) throw std::runtime_error("no working directory");
    old = cwd;
    std::free(cwd);
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
  }
  ~InDirectory() {
    // A destructor must not throw, and carrying on in the wrong directory would misdirect later
    // relative paths.
    if (chdir(old.c_str()) != 0) std::abort();
  }
};

}  // namespace

ProgramOutcome run_deck(const std::string& deck, const EngineSettings& engine,
                        const Streams& streams) {
  Scratch s;
  write_file(s / "deck.dat", deck);
  ProgramOutcome o;
  StringSource in("");
  StringSink out, err;
  ProgramIo io{in, streams.out ? *streams.out : out, streams.err ? *streams.err : err};
  {
    // Ends with the inner block, so the old directory is restored before s deletes the scratch
    // one.
    InDirectory here(s.dir);
    o.status = run_program({"deck.dat"}, io, engine);
  }
  o.out = out.text;
  o.err = err.text;
  // A missing GRID.OUT and an empty one both leave grid empty.
  if (file_exists(s / "GRID.OUT")) o.grid = read_file(s / "GRID.OUT");
  return o;
}

}  // namespace dk::test
