// The progress line of long runs: drawn and erased on a terminal, so that
// without it standard error holds exactly what it holds elsewhere; on a
// pipe not one byte of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "base/fd_sink.h"
#include "runs/progress_line.h"
#include "support/decks.h"
#include "support/program_run.h"

namespace dk {
namespace {

TEST(ProgressText, DoneOfTotalRateAndTimeLeft) {
  EXPECT_EQ(progress_text(250, 1000, 2.5), "driftkrig: 250 of 1000 points, 100 points/s, 0:08 left");
  EXPECT_EQ(progress_text(1, 7201, 1.0), "driftkrig: 1 of 7201 points, 1 points/s, 2:00:00 left");
  EXPECT_EQ(progress_text(0, 1000, 3.0), "driftkrig: 0 of 1000 points");
}

// Everything written to `fd` until every writer has closed it, read on a
// thread of its own so that the writers never block.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), reader_([this] {
    char buf[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got <= 0) break;  // a pseudo-terminal ends with EIO
      bytes_.append(buf, static_cast<std::size_t>(got));
    }
  }) {}
  std::string finish() {
    reader_.join();
    ::close(fd_);
    return bytes_;
  }

 private:
  int fd_;
  std::string bytes_;
  std::thread reader_;
};

// A pseudo-terminal in raw mode (the bytes as written, no CR LF
// translation): `slave` is the terminal's side, read back through `drain`.
struct Terminal {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  int slave = -1;
  std::optional<Drain> drain;

  Terminal() {
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw;
    if (slave < 0 || tcgetattr(slave, &raw) != 0) return;
    cfmakeraw(&raw);
    if (tcsetattr(slave, TCSANOW, &raw) != 0) return;
    drain.emplace(master);
  }
  bool ready() const { return drain.has_value(); }
  // Everything the terminal was sent.
  std::string finish() {
    ::close(slave);
    return drain->finish();
  }
};

// Standard error as seen on the terminal, without the progress line: each
// drawing ("\rdriftkrig: ..." up to the next carriage return) and each
// erasure ("\r", blanks, "\r") taken out. Fails the test where anything
// else is written while the line is on the screen, or the line stays.
std::string without_progress(const std::string& s, int& drawings) {
  std::string rest;
  bool shown = false;
  drawings = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 12, "\rdriftkrig: ") == 0 && s.find('\n', i) > s.find('\r', i + 1)) {
      const std::size_t end = s.find('\r', i + 1);
      EXPECT_NE(end, std::string::npos) << "a progress line is left on the screen";
      if (end == std::string::npos) return rest;
      shown = true;
      ++drawings;
      i = end;
      continue;
    }
    if (s[i] == '\r' && shown) {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] == ' ') ++j;
      if (j < s.size() && s[j] == '\r' && j > i + 1) {
        shown = false;
        i = j + 1;
        continue;
      }
    }
    EXPECT_FALSE(shown) << "written over the progress line at byte " << i;
    rest += s[i++];
  }
  EXPECT_FALSE(shown) << "the progress line is not erased at the end";
  return rest;
}

struct Case {
  const char* what;
  std::string deck;
};

const Case kCases[] = {
    {"cross-validation", test::deck("1\n0.1 2 30 30 2\n16 12\n1\n", 3000, test::Layout::Random, 7)},
    // Singular warnings between the drawings.
    {"grid with warnings",
     test::deck("2\n0 2 30 0 1\n6 10\n0\n60 60 100 100 1.6 1.6\n", 500, test::Layout::Duplicates, 12)},
    // A failure report after them.
    {"grid failing mid-way",
     test::deck("2\n0.1 2 30 0 1\n8 15\n0\n60 60 100 100 1.6 1.6\n", 500, test::Layout::Huge, 13)},
};

TEST(ProgressLine, OnATerminalDrawnAndErasedAroundEverythingElse) {
  for (const Case& c : kCases) {
    for (const bool plain : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain engine" : ", fast engine"));
      Engine engine;
      engine.plain = plain;
      engine.threads = 3;
      const test::ProgramOutcome elsewhere = test::run_deck(c.deck, engine);

      Terminal tty;
      ASSERT_TRUE(tty.ready());
      engine.progress_after = std::chrono::milliseconds(0);
      test::ProgramOutcome on_terminal;
      {
        FdSink err(tty.slave);
        ASSERT_GE(err.terminal(), 0);
        on_terminal = test::run_deck(c.deck, engine, {nullptr, &err});
      }
      const std::string seen = tty.finish();

      int drawings = 0;
      EXPECT_EQ(without_progress(seen, drawings), elsewhere.err);
      EXPECT_GE(drawings, 1);
      EXPECT_EQ(on_terminal.status, elsewhere.status);
      EXPECT_TRUE(on_terminal.out == elsewhere.out);
      EXPECT_TRUE(on_terminal.grid == elsewhere.grid);
    }
  }
}

TEST(ProgressLine, NotOverAReportOnTheSameTerminal) {
  const Case& c = kCases[0];
  Engine engine;
  engine.threads = 3;
  const test::ProgramOutcome elsewhere = test::run_deck(c.deck, engine);
  Terminal tty;
  ASSERT_TRUE(tty.ready());
  engine.progress_after = std::chrono::milliseconds(0);
  {
    FdSink out(tty.slave), err(tty.slave);
    test::run_deck(c.deck, engine, {&out, &err});
  }
  EXPECT_TRUE(tty.finish() == elsewhere.out + elsewhere.err);
}

TEST(ProgressLine, OnAPipeNotOneByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    engine.threads = 3;
    const test::ProgramOutcome in_memory = test::run_deck(c.deck, engine);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Drain drain(fds[0]);
    engine.progress_after = std::chrono::milliseconds(0);
    {
      FdSink err(fds[1]);
      test::run_deck(c.deck, engine, {nullptr, &err});
    }
    ::close(fds[1]);
    EXPECT_EQ(drain.finish(), in_memory.err);
  }
}

}  // namespace
}  // namespace dk
