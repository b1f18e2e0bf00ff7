// Under a process limit the system grants fewer threads than there are
// CPUs, or none: the run uses what it gets (down to the calling thread
// alone) and writes the same bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "e2e/run_binary.h"
#include "support/decks.h"

namespace dk::test {
namespace {

TEST(ThreadLimit, FewerThreadsOrNoneGiveTheSameBytes) {
  const std::string grid = "30 40 100 100 2.5 2.5\n";
  const struct {
    const char* what;
    std::string deck;
  } cases[] = {
      {"cross-validation", deck("1\n0.1 2 30 30 2\n16 12\n1\n", 3000, Layout::Random, 21)},
      {"grid", deck("2\n0.1 2 30 0 1\n12 15\n1\n" + grid, 400, Layout::Random, 22)},
      {"grid failing mid-way", deck("2\n0.1 2 30 0 1\n8 15\n0\n" + grid, 500, Layout::Huge, 13)},
  };
  for (const auto& c : cases) {
    Scratch free_run;
    write_file(free_run / "deck.dat", c.deck);
    const RunResult all = run_program_in(free_run.dir, {"deck.dat"});
    const std::string all_grid =
        file_exists(free_run / "GRID.OUT") ? read_file(free_run / "GRID.OUT") : "";

    // 1: not one thread beyond the program's own; 3: two more.
    for (long limit : {1L, 3L}) {
      SCOPED_TRACE(std::string(c.what) + ", process limit " + std::to_string(limit));
      Scratch s;
      ASSERT_EQ(chmod(s.dir.c_str(), 0777), 0);
      write_file(s / "deck.dat", c.deck);
      RunOptions o;
      o.max_processes = limit;
      // qemu-user, running a cross-built program, takes one thread of its own.
      if (*DRIFTKRIG_EMULATOR) ++o.max_processes;
      // Root is not held to the limit. The limit counts every process of the
      // user, so the run gets a user of its own: with nobody, any other
      // process of nobody's (another test running in parallel) would make
      // the exec itself fail.
      if (geteuid() == 0) o.uid = 40000 + static_cast<int>(getpid() % 20000);
      const RunResult r = run_program_with(s.dir, {"deck.dat"}, o);
      EXPECT_EQ(r.status, all.status);
      EXPECT_BYTES(all.out, r.out);
      EXPECT_EQ(r.err, all.err);
      EXPECT_BYTES(all_grid,
                   file_exists(s / "GRID.OUT") ? read_file(s / "GRID.OUT") : std::string());
    }
  }
}

}  // namespace
}  // namespace dk::test
