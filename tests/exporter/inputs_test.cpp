// How the inputs are read: each once (a FIFO works), in memory that does not
// grow with the grid's size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "companion/deck_input.h"
#include "exporter/export_runs.h"
#include "report/layouts.h"
#include "runs/grid_run.h"

namespace dk::exporter::testing {
namespace {

// Feeds `bytes` into the FIFO `path` once, as a pipe from another program
// would. Should the reader open the FIFO a second time, that open would wait
// for a writer forever: after `patience` a writer that writes nothing lets
// it go on with an empty input, so that a test fails instead of hanging.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string bytes, std::chrono::seconds patience)
      : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
    thread_ = std::thread([this, bytes = std::move(bytes), patience] {
      // A reader that closes early must not end the test with SIGPIPE.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      // Waits for a reader, but not past the end of the test (a command that
      // fails before it opens the FIFO never comes).
      int fd = -1;
      while (fd < 0 && !done_) {
        fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
      }
      if (fd >= 0) ::close(fd);
      const auto deadline = std::chrono::steady_clock::now() + patience;
      while (!done_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      while (!done_) {
        const int again = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (again >= 0) ::close(again);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~FifoWriter() {
    done_ = true;
    thread_.join();
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct FifoCase {
  std::string name;
  bool cross_validation;
  std::string output;
};

// RESULTS as a named FIFO gives the output the file gives.
TEST(ExportInputs, ResultsFromAFifoAreReadOnce) {
  const std::vector<FifoCase> cases = {
      {"grid to CSV", false, "out.csv"},
      {"grid to GeoTIFF", false, "out.tif"},
      {"grid to PNG", false, "out.png"},
      {"cross-validation to CSV", true, "out.csv"},
  };
  for (const FifoCase& c : cases) {
    Scratch s;
    run_driftkrig(s, c.cross_validation ? cv_deck() : grid_deck());
    const std::string results = c.cross_validation ? "report.txt" : "GRID.OUT";
    ASSERT_EQ(run_export(s, {"deck.dat", results, "file." + c.output}).status, 0) << c.name;
    test::RunResult r;
    {
      FifoWriter writer(s / "fifo", test::read_file(s / results), std::chrono::seconds(10));
      r = run_export(s, {"deck.dat", "fifo", c.output});
    }
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, c.output == "out.tif" ? no_crs_line("out.tif") : "") << c.name;
    if (c.output == "out.tif") {
      const Raster from_file = read_raster(s / ("file." + c.output));
      const Raster from_fifo = read_raster(s / c.output);
      EXPECT_EQ(from_fifo.pixels, from_file.pixels) << c.name;
    } else {
      // Compared whole, but not printed: a PNG's bytes say nothing.
      EXPECT_TRUE(test::read_file(s / c.output) == test::read_file(s / ("file." + c.output)))
          << c.name;
    }
  }
}

// Converted to LF line ends (as dos2unix or a text-mode copy leaves them),
// GRID.OUT and a cross-validation report give the outputs they give as a
// run writes them.
TEST(ExportInputs, LfLineEndsReadAsCrLf) {
  struct Case {
    const char* name;
    bool cross_validation;
    const char* output;
  };
  const Case cases[] = {
      {"GRID.OUT to CSV", false, "out.csv"},
      {"report to CSV", true, "out.csv"},
      {"report to PNG", true, "out.png"},
  };
  for (const Case& c : cases) {
    Scratch s;
    run_driftkrig(s, c.cross_validation ? cv_deck() : grid_deck());
    const std::string results = c.cross_validation ? "report.txt" : "GRID.OUT";
    std::string lf = test::read_file(s / results);
    ASSERT_NE(lf.find("\r\n"), std::string::npos) << c.name;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    test::write_file(s / "lf.txt", lf);
    ASSERT_EQ(run_export(s, {"deck.dat", results, std::string("crlf.") + c.output}).status, 0);
    const test::RunResult r = run_export(s, {"deck.dat", "lf.txt", c.output});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(test::read_file(s / c.output) ==
                test::read_file(s / (std::string("crlf.") + c.output)))
        << c.name;
  }
}

// A deck of one row of `ncol` 1 x 1 cells with data near its left end.
std::string wide_deck(std::int64_t nrow, std::int64_t ncol) {
  return "2\n0.1 3.0 60.0 0.0 1.0\n8 12.0\n0\n" + std::to_string(nrow) + " " +
         std::to_string(ncol) + " 1.0 " + std::to_string(ncol) + ".0 1.0 1.0\n" +
         "1 0.5 0.5\n2 0.5 3.5\n3 0.5 7.5\n";
}

// GRID.OUT records of row 1 at `cols`, laid out as a run lays them out.
std::string records(const std::string& deck_path, const std::vector<std::int32_t>& cols) {
  const companion::DeckContents deck = companion::load_deck(deck_path);
  const GridGeometry g(deck.grid);
  std::string out;
  for (std::int32_t c : cols) append_grid_record(out, 1, c, g.ynode(1), g.xnode(c), 1.5f, 0.25f);
  return out;
}

struct WideCase {
  std::string name;
  std::int64_t nrow, ncol;
  std::vector<std::int32_t> cols;  // of the records in row 1
};

// The CSV of a grid of many nodes and few records costs what the records
// cost: the export finishes within an address space far below a table of
// every column (32 bytes a column would be 3.2 GB for 10^8 of them).
TEST(ExportInputs, FewRecordsOfAHugeGridNeedLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  std::vector<std::int32_t> spread;
  for (std::int32_t i = 0; i < 20; ++i) spread.push_back(1 + i * 5000000);
  const std::vector<WideCase> cases = {
      {"20 records of 1 x 10^8", 1, 100000000, spread},
      {"no record of 2e9 x 2e9", 2000000000, 2000000000, {}},
      {"the last column of 2^31 - 1", 1, 2147483647, {2147483647}},
  };
  for (const WideCase& c : cases) {
    Scratch s;
    test::write_file(s / "deck.dat", wide_deck(c.nrow, c.ncol));
    const std::string grid_out = records(s / "deck.dat", c.cols);
    test::write_file(s / "GRID.OUT", grid_out);
    test::RunOptions o;
    o.program = EXPORT_BIN;
    o.max_memory = 1L << 30;
    const test::RunResult r = test::run_program_with(s.dir, {"deck.dat", "GRID.OUT", "out.csv"}, o);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const std::string csv = test::read_file(s / "out.csv");
    std::size_t lines = 0;
    for (char ch : csv) lines += ch == '\n';
    EXPECT_EQ(lines, c.cols.size() + 1) << c.name;
  }
}

// A raster is written in whole rows: where one row does not fit in memory,
// the message says so, and nothing is left behind.
TEST(ExportInputs, ARasterRowBeyondMemoryIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  Scratch s;
  test::write_file(s / "deck.dat", wide_deck(1, 2000000000));
  test::write_file(s / "GRID.OUT", "");
  test::RunOptions o;
  o.program = EXPORT_BIN;
  o.max_memory = 1L << 30;
  const test::RunResult r = test::run_program_with(s.dir, {"deck.dat", "GRID.OUT", "out.tif"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "driftkrig-export: out.tif: not enough memory for 1 raster row of 2000000000 nodes "
            "(16000000000 bytes), the least the raster is written in\n");
  EXPECT_EQ(files_in(s), (std::vector<std::string>{"GRID.OUT", "deck.dat"}));
}

}  // namespace
}  // namespace dk::exporter::testing
