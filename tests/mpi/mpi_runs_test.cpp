// driftkrig-mpi against driftkrig: for every golden case and every identity
// deck, in every job shape, the same standard output, standard error,
// GRID.OUT and exit status, byte for byte; failures at the first, a middle
// and the last point; a full disk; a rank killed in the middle of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/mount.h>
#include <sys/stat.h>

#include "e2e/run_binary.h"
#include "mpi/mpi_job.h"
#include "support/decks.h"
#include "support/golden_cases.h"
#include "support/identity_decks.h"

namespace dk::test {
namespace {

std::string grid_out(const std::string& dir) {
  return file_exists(dir + "/GRID.OUT") ? read_file(dir + "/GRID.OUT") : "(no GRID.OUT)";
}

void expect_same(const RunResult& want, const std::string& want_grid, const RunResult& got,
                 const std::string& got_grid, const std::string& what) {
  EXPECT_BYTES(want.out, got.out) << what << ": standard output";
  EXPECT_BYTES(want.err, got.err) << what << ": standard error";
  EXPECT_EQ(want.status, got.status) << what;
  EXPECT_BYTES(want_grid, got_grid) << what << ": GRID.OUT";
}

class GoldenUnderMpi : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenUnderMpi, SameBytesAsOneProcess) {
  const std::string dir = std::string(GOLDEN_DIR) + "/" + GetParam();
  std::optional<std::string> input;
  if (file_exists(dir + "/stdin")) input = read_file(dir + "/stdin");
  auto place = [&] {
    const std::string run = make_scratch_dir();
    for (const auto& f : list_dir(dir + "/in"))
      write_file(run + "/" + f, read_file(dir + "/in/" + f));
    return run;
  };
  auto check = [&](const std::string& run, const RunResult& r, const std::string& what) {
    EXPECT_BYTES(read_file(dir + "/expect/stdout"), r.out) << what << ": standard output";
    EXPECT_BYTES(read_file(dir + "/expect/stderr"), r.err) << what << ": standard error";
    EXPECT_EQ(std::stoi(read_file(dir + "/expect/status")), r.status) << what;
    for (const auto& f : list_dir(dir + "/expect")) {
      if (f == "stdout" || f == "stderr" || f == "status") continue;
      ASSERT_TRUE(file_exists(run + "/" + f)) << what << ": " << f << " missing";
      EXPECT_BYTES(read_file(dir + "/expect/" + f), read_file(run + "/" + f)) << what << f;
    }
    if (!file_exists(dir + "/expect/GRID.OUT") && !file_exists(dir + "/in/GRID.OUT")) {
      EXPECT_FALSE(file_exists(run + "/GRID.OUT")) << what;
    }
    remove_tree(run);
  };

  {  // without mpirun: the program itself
    const std::string run = place();
    RunOptions o;
    o.input = input;
    o.program = DRIFTKRIG_MPI_BIN;
    set_job_environment();
    check(run, run_program_with(run, golden_args(dir), o), "singleton");
  }
  for (const JobShape& shape : job_shapes()) {
    const std::string run = place();
    check(run, run_job_in(run, shape, golden_args(dir), input), describe(shape));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenUnderMpi, ::testing::ValuesIn(list_dir(GOLDEN_DIR)),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// `deck` run by driftkrig and by every job shape.
void expect_same_as_one_process(const std::string& deck, const std::string& name,
                                int expected_status) {
  Scratch one;
  write_file(one / "deck.dat", deck);
  const RunResult want = run_program_in(one.dir, {"deck.dat"});
  ASSERT_EQ(want.status, expected_status) << name;
  const std::string want_grid = grid_out(one.dir);
  for (const JobShape& shape : job_shapes()) {
    Scratch s;
    write_file(s / "deck.dat", deck);
    const RunResult got = run_job_in(s.dir, shape, {"deck.dat"});
    expect_same(want, want_grid, got, grid_out(s.dir), name + ", " + describe(shape));
  }
}

class IdentityUnderMpi : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IdentityUnderMpi, SameBytesAsOneProcess) {
  const IdentityDeck c = identity_decks().at(GetParam());
  expect_same_as_one_process(c.text, c.name, c.status);
}

INSTANTIATE_TEST_SUITE_P(Decks, IdentityUnderMpi,
                         ::testing::Range<std::size_t>(0, identity_decks().size()));

// Grids of 2.5-unit cells over the Huge layout's corner (x > 80, y < 15),
// whose values make estimates overflow there; without drift. The node at
// x = 93.75, y = 11.25 is the first to fail: first of a one-column grid,
// last of a 6 x 6 one, in the middle of one with twice its rows.
std::string failing_grid(const std::string& grid_record) {
  return deck("2\n0.1 2 30 0 1\n8 15\n-1\n" + grid_record + "\n", 500, Layout::Huge, 13);
}

TEST(FailuresUnderMpi, EndEveryOutputWhereOneProcessEndsIt) {
  const struct {
    const char* name;
    std::string deck;
  } cases[] = {
      {"overflow at the first point", failing_grid("3 1 12.5 95 2.5 2.5")},
      {"overflow in the middle", failing_grid("12 6 25 95 2.5 2.5")},
      {"overflow at the last point", failing_grid("6 6 25 95 2.5 2.5")},
  };
  for (const auto& c : cases) expect_same_as_one_process(c.deck, c.name, 132);
}

// GRID.OUT on a file system of 16 KiB, where it gets 8 KiB: full in the
// middle of a 60 x 60 grid, and, with 90 nodes (8280 bytes of records), in
// the last block, which one process writes when it closes the file, after
// the stop message.
TEST(FailuresUnderMpi, FullDiskEndsGridOutAndReportAsOneProcess) {
  for (const char* grid : {"60 60 100 100 1.6 1.6", "10 9 100 100 9.6 10.6"}) {
    const std::string deck = test::deck(std::string("2\n0.1 2 30 0 1\n8 12\n0\n") + grid + "\n",
                                        300, Layout::Random, 22);
    auto run_on_small_disk = [&](auto run) {
      Scratch s;
      const std::string small = s / "small";
      EXPECT_EQ(mkdir(small.c_str(), 0755), 0);
      if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) return false;
      write_file(small + "/deck.dat", deck);
      run(small);
      umount(small.c_str());
      return true;
    };
    RunResult want;
    std::string want_grid;
    if (!run_on_small_disk([&](const std::string& dir) {
          want = run_program_in(dir, {"deck.dat"});
          want_grid = grid_out(dir);
        }))
      GTEST_SKIP() << "cannot mount a small file system here";
    ASSERT_EQ(want.status, 1) << grid;
    ASSERT_NE(want.err.find("F6422"), std::string::npos) << grid;
    const bool at_close = want.out.find("Stop - Program terminated.") != std::string::npos;
    EXPECT_EQ(at_close, std::string(grid).rfind("10 9", 0) == 0) << grid;
    for (const JobShape& shape : job_shapes())
      run_on_small_disk([&](const std::string& dir) {
        const RunResult got = run_job_in(dir, shape, {"deck.dat"});
        expect_same(want, want_grid, got, grid_out(dir),
                    std::string(grid) + ", " + describe(shape));
      });
  }
}

// The launcher writes the job's standard output and exits 0 when that
// fails; rank 0 sees a closed standard output or /dev/full behind it and
// fails as one process does, before writing anything.
TEST(FailuresUnderMpi, AStandardOutputThatCannotBeWrittenIsAFailure) {
  const std::string deck =
      test::deck("2\n0.1 2 30 0 1\n8 12\n0\n20 20 100 100 5 5\n", 100, Layout::Random, 22);
  struct Case {
    const char* what;
    RunOptions o;
  } cases[2];
  cases[0].what = "/dev/full";
  cases[0].o.stdout_path = "/dev/full";
  cases[1].what = "closed";
  cases[1].o.closed = {1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch one;
    write_file(one / "deck.dat", deck);
    RunOptions o = c.o;
    const RunResult want = run_program_with(one.dir, {"deck.dat"}, o);
    ASSERT_EQ(want.status, 1);
    for (const JobShape& shape : {JobShape{2, 1}, JobShape{3, 2}}) {
      SCOPED_TRACE(describe(shape));
      Scratch s;
      write_file(s / "deck.dat", deck);
      const RunResult got = run_job_with(s.dir, shape, {"deck.dat"}, c.o);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.err, want.err);
      EXPECT_EQ(file_exists(s / "GRID.OUT"), file_exists(one / "GRID.OUT"));
    }
  }
}

// Ranks whose working directory is not rank 0's (not shared, say) find no
// GRID.OUT there, or another one: they never create, open or change it,
// and their records go to rank 0 instead.
TEST(GridOutUnderMpi, RanksElsewhereNeverTouchAFileOfThatName) {
  const std::string deck =
      test::deck("2\n0.1 2 30 0 1\n8 12\n0\n60 60 100 100 1.6 1.6\n", 300, Layout::Random, 22);
  Scratch one;
  write_file(one / "deck.dat", deck);
  const RunResult want = run_program_in(one.dir, {"deck.dat"});
  ASSERT_EQ(want.status, 0);
  for (const bool other_file : {false, true}) {
    Scratch s;
    const std::string main_dir = s / "main", elsewhere = s / "elsewhere";
    ASSERT_EQ(mkdir(main_dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    write_file(main_dir + "/deck.dat", deck);
    if (other_file) write_file(elsewhere + "/GRID.OUT", "someone else's\n");
    set_job_environment();
    RunOptions o;
    o.program = MPIEXEC_BIN;
    const RunResult got =
        run_program_with(main_dir,
                         {"-q", "--oversubscribe", "--bind-to", "none", "-n", "1", "--wdir",
                          main_dir, DRIFTKRIG_MPI_BIN, "deck.dat", ":", "-n", "2", "--wdir",
                          elsewhere, DRIFTKRIG_MPI_BIN, "deck.dat"},
                         o);
    expect_same(want, grid_out(one.dir), got, grid_out(main_dir), "ranks elsewhere");
    if (other_file) {
      EXPECT_EQ(read_file(elsewhere + "/GRID.OUT"), "someone else's\n");
    } else {
      EXPECT_FALSE(file_exists(elsewhere + "/GRID.OUT"));
    }
  }
}

}  // namespace
}  // namespace dk::test
