// The one handler of terminating signals: work attached by several users
// of one signal runs together, in its stages' order, and the signal then
// ends the process; detaching one user leaves the others' work, and the
// action from before comes back with the last.
#include "base/signal_duty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dk {
namespace {

// Where the work below says that it ran: a pipe to the test.
std::atomic<int> g_said{-1};
void say_screen(int) { (void)!::write(g_said.load(), "s", 1); }
void say_files(int) { (void)!::write(g_said.load(), "f", 1); }
void say_messages(int) { (void)!::write(g_said.load(), "m", 1); }

extern "C" void someone_elses(int) {}

using Handler = void (*)(int);
Handler action_of(int sig) {
  struct sigaction now {};
  EXPECT_EQ(::sigaction(sig, nullptr, &now), 0);
  return now.sa_handler;
}
void set_action(int sig, Handler h) {
  struct sigaction a {};
  a.sa_handler = h;
  sigemptyset(&a.sa_mask);
  ASSERT_EQ(::sigaction(sig, &a, nullptr), 0);
}

constexpr int kUsr1[] = {SIGUSR1};

TEST(SignalDuty, EachTakeoverTakesWhatItMayAndGivesItBack) {
  const struct {
    SignalTakeover takeover;
    Handler before;
    bool taken;
  } cases[] = {
      {SignalTakeover::FromDefault, SIG_DFL, true},
      {SignalTakeover::FromDefault, SIG_IGN, false},
      {SignalTakeover::FromDefault, someone_elses, false},
      {SignalTakeover::UnlessIgnored, SIG_DFL, true},
      {SignalTakeover::UnlessIgnored, SIG_IGN, false},
      {SignalTakeover::UnlessIgnored, someone_elses, true},
      {SignalTakeover::Always, SIG_IGN, true},
      {SignalTakeover::Always, someone_elses, true},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i++));
    set_action(SIGUSR1, c.before);
    {
      const SignalDuty d(kUsr1, c.takeover, SignalStage::Files, say_files);
      EXPECT_EQ(d.covers(SIGUSR1), c.taken);
      EXPECT_FALSE(d.covers(SIGUSR2));
      EXPECT_EQ(action_of(SIGUSR1) != c.before, c.taken);
    }
    EXPECT_EQ(action_of(SIGUSR1), c.before);
  }
  set_action(SIGUSR1, SIG_DFL);
}

// A second user of a signal joins the handler in place, whatever its own
// takeover says; whichever leaves first, the other's work stays until it
// leaves too, and only then is the action the one from before.
TEST(SignalDuty, TheLastToLeaveRestoresTheActionFromBefore) {
  for (const bool first_leaves_first : {true, false}) {
    SCOPED_TRACE(first_leaves_first ? "first leaves first" : "last leaves first");
    ASSERT_EQ(action_of(SIGUSR1), SIG_DFL);
    SignalDuty first(kUsr1, SignalTakeover::UnlessIgnored, SignalStage::Files, say_files);
    const Handler ours = action_of(SIGUSR1);
    SignalDuty second(kUsr1, SignalTakeover::FromDefault, SignalStage::Screen, say_screen);
    EXPECT_TRUE(second.covers(SIGUSR1));
    EXPECT_EQ(action_of(SIGUSR1), ours);
    (first_leaves_first ? first : second) = SignalDuty();
    EXPECT_EQ(action_of(SIGUSR1), ours);
    (first_leaves_first ? second : first) = SignalDuty();
    EXPECT_EQ(action_of(SIGUSR1), SIG_DFL);
  }
}

// In a child: attaches work of every stage (in the reverse of their order)
// and of one stage that then leaves, raises `sig` and would exit 0 should
// the signal not end it. What the work said, and how the child ended.
struct Ending {
  std::string said;
  int status = 0;
};
Ending raised_in_child(int sig) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit no_core { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::close(fds[0]);
    g_said = fds[1];
    constexpr int kBoth[] = {SIGTERM, SIGHUP}, kTerm[] = {SIGTERM};
    const SignalDuty m(kTerm, SignalTakeover::Always, SignalStage::Messages, say_messages);
    SignalDuty gone(kBoth, SignalTakeover::FromDefault, SignalStage::Messages, say_messages);
    const SignalDuty f(kBoth, SignalTakeover::UnlessIgnored, SignalStage::Files, say_files);
    const SignalDuty s(kTerm, SignalTakeover::FromDefault, SignalStage::Screen, say_screen);
    gone = SignalDuty();
    ::raise(sig);
    ::_exit(0);
  }
  ::close(fds[1]);
  Ending e;
  char c;
  while (::read(fds[0], &c, 1) == 1) e.said += c;
  ::close(fds[0]);
  EXPECT_EQ(::waitpid(child, &e.status, 0), child);
  return e;
}

TEST(SignalDuty, WorkRunsOnceInStageOrderThenTheSignalEndsTheProcess) {
  const struct {
    int sig;
    const char* said;
  } cases[] = {{SIGTERM, "sfm"}, {SIGHUP, "f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    const Ending e = raised_in_child(c.sig);
    EXPECT_EQ(e.said, c.said);
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == c.sig) << e.status;
  }
}

}  // namespace
}  // namespace dk
