// The progress line of long runs: drawn and erased on a terminal, so that
// without it standard error holds exactly what it holds elsewhere; on a
// pipe not one byte of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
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
  EXPECT_EQ(progress_text(250, 1000, 2.5),
            "driftkrig: 250 of 1000 points, 100 points/s, 0:08 left");
  EXPECT_EQ(progress_text(1, 7201, 1.0), "driftkrig: 1 of 7201 points, 1 points/s, 2:00:00 left");
  EXPECT_EQ(progress_text(0, 1000, 3.0), "driftkrig: 0 of 1000 points");
  // A companion's line names the companion, and is shortened by the same rule.
  EXPECT_EQ(progress_text(500, 1000, 5.0, 0, "driftkrig-variogram"),
            "driftkrig-variogram: 500 of 1000 points, 100 points/s, 0:05 left");
  EXPECT_EQ(progress_text(500, 1000, 5.0, 41, "driftkrig-variogram"),
            "driftkrig-variogram: 500/1000, 0:05 left");
}

TEST(ProgressText, FitsTheTerminalsWidth) {
  // The last column stays free: a line that fills it may wrap.
  const struct {
    int columns;
    const char* text;
  } cases[] = {
      {0, "driftkrig: 250000 of 1000000 points, 10000 points/s, 1:15 left"},
      {80, "driftkrig: 250000 of 1000000 points, 10000 points/s, 1:15 left"},
      {63, "driftkrig: 250000 of 1000000 points, 10000 points/s, 1:15 left"},
      {62, "driftkrig: 250000 of 1000000 points, 1:15 left"},
      {47, "driftkrig: 250000 of 1000000 points, 1:15 left"},
      {46, "driftkrig: 250000/1000000, 1:15 left"},
      {37, "driftkrig: 250000/1000000, 1:15 left"},
      {36, "driftkrig: 250000/1000000"},
      {26, "driftkrig: 250000/1000000"},
      {25, ""},  // too narrow for any form: no line at all
      {1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(progress_text(250000, 1000000, 25.0, c.columns), c.text) << c.columns << " columns";
  EXPECT_EQ(progress_text(0, 1000, 0.0, 20), "driftkrig: 0/1000");
}

// Everything written to `fd` until every writer has closed it, read on a
// thread of its own so that the writers never block.
class Drain {
 public:
  explicit Drain(int fd)
      : fd_(fd), reader_([this] {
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

  // `columns` 0 leaves the width unset (0, as the kernel starts a pty).
  explicit Terminal(int columns = 0) {
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw;
    if (slave < 0 || tcgetattr(slave, &raw) != 0) return;
    cfmakeraw(&raw);
    if (tcsetattr(slave, TCSANOW, &raw) != 0) return;
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = static_cast<unsigned short>(columns);
    if (columns > 0 && ioctl(slave, TIOCSWINSZ, &ws) != 0) return;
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
std::string without_progress(const std::string& s, int& drawings, std::size_t* widest = nullptr) {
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
      if (widest) {
        // The text itself, without the blanks over a longer old line.
        std::size_t last = end;
        while (last > i + 1 && s[last - 1] == ' ') --last;
        *widest = std::max(*widest, last - i - 1);
      }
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
    {"grid with warnings", test::deck("2\n0 2 30 0 1\n6 10\n0\n60 60 100 100 1.6 1.6\n", 500,
                                      test::Layout::Duplicates, 12)},
    // A failure report after them.
    {"grid failing mid-way",
     test::deck("2\n0.1 2 30 0 1\n8 15\n0\n60 60 100 100 1.6 1.6\n", 500, test::Layout::Huge, 13)},
};

TEST(ProgressLine, OnATerminalDrawnAndErasedAroundEverythingElse) {
  for (const Case& c : kCases) {
    for (const bool plain : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain engine" : ", fast engine"));
      EngineSettings engine;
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

TEST(ProgressLine, NeverWiderThanANarrowTerminal) {
  const Case& c = kCases[0];
  EngineSettings engine;
  engine.threads = 3;
  const test::ProgramOutcome elsewhere = test::run_deck(c.deck, engine);
  for (const int columns : {40, 30, 16}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    Terminal tty(columns);
    ASSERT_TRUE(tty.ready());
    engine.progress_after = std::chrono::milliseconds(0);
    {
      FdSink err(tty.slave);
      ASSERT_EQ(err.terminal_columns(), columns);
      test::run_deck(c.deck, engine, {nullptr, &err});
    }
    const std::string seen = tty.finish();
    int drawings = 0;
    std::size_t widest = 0;
    EXPECT_EQ(without_progress(seen, drawings, &widest), elsewhere.err);
    if (columns >= 30) EXPECT_GE(drawings, 1);
    else EXPECT_EQ(drawings, 0);  // "driftkrig: 1/3000" and longer do not fit
    EXPECT_LT(widest, static_cast<std::size_t>(columns));
  }
}

// SIGINT, SIGTERM or SIGHUP while the line is shown: the line is erased,
// then the signal ends the program as its default action does.
TEST(ProgressLine, ErasedOnTheSignalsThatEndARun) {
  // A grid run that lasts seconds on one thread of the plain engine.
  const std::string deck = test::deck("2\n0.1 2 30 0 1\n16 15\n1\n400 400 100 100 0.25 0.25\n",
                                      3000, test::Layout::Random, 5);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave_name = ptsname(master);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
      termios raw;
      if (slave < 0 || tcgetattr(slave, &raw) != 0) _exit(3);
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
      EngineSettings engine;
      engine.plain = true;
      engine.progress_after = std::chrono::milliseconds(0);
      FdSink err(slave);
      test::run_deck(deck, engine, {nullptr, &err});
      _exit(4);  // the run ended before the signal came
    }
    std::string seen;
    bool signalled = false;
    for (;;) {
      char buf[4096];
      const ssize_t got = ::read(master, buf, sizeof buf);
      if (got <= 0) break;  // EIO once the child is gone
      seen.append(buf, static_cast<std::size_t>(got));
      if (!signalled && seen.find("points") != std::string::npos) {
        ASSERT_EQ(kill(pid, sig), 0);
        signalled = true;
      }
    }
    ::close(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    int drawings = 0;
    EXPECT_EQ(without_progress(seen, drawings), "");
    EXPECT_GE(drawings, 1);
  }
  // The signals' actions are the defaults again after a run.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(sig);
  }
}

TEST(ProgressLine, NotOverAReportOnTheSameTerminal) {
  const Case& c = kCases[0];
  EngineSettings engine;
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
    EngineSettings engine;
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
