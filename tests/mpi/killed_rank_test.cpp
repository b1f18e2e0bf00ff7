// A rank killed in the middle of a run (out of memory, a node lost) ends
// the whole job within seconds, with a failure status and a message on
// standard error, never a hang and never a report that looks complete.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "mpi/mpi_job.h"
#include "support/decks.h"
#include "support/files.h"

namespace dk::test {
namespace {

using Clock = std::chrono::steady_clock;

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A file of /proc, empty when the process is gone. Read with plain
// reads: a process that ends while it is read makes read() fail with
// ESRCH, which the iostreams would throw.
std::string proc_file(const std::string& pid, const char* name) {
  const int fd = open(("/proc/" + pid + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      text.clear();
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// The process of `rank` among the job's (mpirun's children), found by the
// rank OpenMPI gives it in its environment; -1 while there is none.
pid_t rank_process(pid_t job, int rank) {
  const std::string want = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
  pid_t found = -1;
  DIR* d = opendir("/proc");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    const std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (proc_file(pid, "comm") != "driftkrig-mpi\n") continue;
    // stat: pid (comm) state ppid ...
    const std::string stat = proc_file(pid, "stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || std::atol(stat.c_str() + paren + 4) != job) continue;
    const std::string env = proc_file(pid, "environ");
    if (env.find(want + '\0') == 0 || env.find('\0' + want + '\0') != std::string::npos)
      found = static_cast<pid_t>(std::stol(pid));
  }
  closedir(d);
  return found;
}

// The job `cmd` started in `dir` in a process group of its own, with its
// standard output and error in files there.
pid_t start_job(const std::string& dir, std::vector<std::string> cmd) {
  const pid_t job = fork();
  if (job != 0) return job;
  setpgid(0, 0);  // so that a job that hangs can be ended whole
  if (chdir(dir.c_str()) != 0) _exit(126);
  const int null = open("/dev/null", O_RDONLY);
  const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(null, 0);
  dup2(out, 1);
  dup2(err, 2);
  // mpirun's own grace before it kills what is left, as users have it.
  setenv("OMPI_MCA_odls_base_sigkill_timeout", "1", 1);
  std::vector<char*> argv;
  for (std::string& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Whether the job ended within `limit`; else it is ended whole.
bool ended_within(pid_t job, std::chrono::seconds limit, int& wstatus) {
  const auto start = Clock::now();
  while (Clock::now() < start + limit) {
    if (waitpid(job, &wstatus, WNOHANG) == job) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-job, SIGKILL);
  waitpid(job, &wstatus, 0);
  return false;
}

// The process of `rank` once the job has written 100 kB of GRID.OUT in
// `dir`; -1, the job ended whole, where it does not get that far.
pid_t once_writing(pid_t job, const std::string& dir, int rank) {
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  pid_t pid = -1;
  while (Clock::now() < give_up && (file_size(dir + "/GRID.OUT") < 100000 || pid < 0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid = rank_process(job, rank);
  }
  if (pid <= 0) {  // not left running beyond the test
    kill(-job, SIGKILL);
    waitpid(job, nullptr, 0);
  }
  return pid;
}

TEST(KilledRank, EndsTheJobWithinSeconds) {
  for (const int victim : {1, 0}) {
    SCOPED_TRACE("rank " + std::to_string(victim) + " killed");
    Scratch s;
    // About 20 CPU seconds of points: far longer than the job may take to end.
    write_file(s / "deck.dat", deck("2\n0.1 2 30 0 1\n8 12\n0\n2500 2500 100 100 0.04 0.04\n", 500,
                                    Layout::Random, 23));
    const pid_t job = start_job(s.dir, job_command({3, 2}, {"deck.dat"}));
    ASSERT_GE(job, 0);
    // Once points are being written, the victim is killed.
    const pid_t pid = once_writing(job, s.dir, victim);
    ASSERT_GT(pid, 0) << "the job did not get going";
    kill(pid, SIGKILL);

    int wstatus = 0;
    const bool ended = ended_within(job, std::chrono::seconds(10), wstatus);
    EXPECT_TRUE(ended) << "the job was still running 10 s after a rank was killed";
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 0);
    EXPECT_NE(read_file(s / "stderr"), "") << "no message";
    EXPECT_EQ(read_file(s / "stdout").find("Stop - Program terminated."), std::string::npos);
  }
}

// A job ended from outside while blocks are written at their offsets: a
// rank killed, or the launcher told to end (a cancelled job). One rank is
// first held up (SIGSTOP) with records the others have written past, the
// state in which GRID.OUT holds a gap: whatever ends the job, what is left
// is a prefix of the whole output, cut back to the records on file in order.
TEST(KilledRank, GridOutIsLeftAPrefixOfTheWholeOutput) {
  const std::string grid = " 2500 100 100 0.04 0.04\n";
  auto head = [&](int rows) { return "2\n0.1 2 30 0 1\n8 12\n0\n" + std::to_string(rows) + grid; };
  struct Case {
    const char* what;
    bool launcher;  // else rank 1 is killed
  } cases[] = {{"rank 1 killed", false}, {"the launcher ended", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_file(s / "deck.dat", deck(head(2500), 500, Layout::Random, 23));
    const pid_t job = start_job(s.dir, job_command({3, 2}, {"deck.dat"}));
    ASSERT_GE(job, 0);
    const pid_t held = once_writing(job, s.dir, 1);
    ASSERT_GT(held, 0) << "the job did not get going";
    kill(held, SIGSTOP);
    // The others write on past rank 1's records until the window is full.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(c.launcher ? job : held, c.launcher ? SIGTERM : SIGKILL);
    int wstatus = 0;
    const bool ended = ended_within(job, std::chrono::seconds(20), wstatus);
    kill(held, SIGKILL);  // if still there
    EXPECT_TRUE(ended);
    EXPECT_FALSE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    // Empty where the first block was rank 1's: an empty file is a prefix.
    const std::string kept = read_file(s / "GRID.OUT");
    EXPECT_EQ(kept.find('\0'), std::string::npos)
        << "a gap of NUL bytes in GRID.OUT, " << kept.size() << " bytes; the job's messages:\n"
        << read_file(s / "stderr");
    // The whole output of its rows, by one process: a grid of fewer rows
    // has the same first rows.
    Scratch one;
    write_file(one / "row.dat", deck(head(1), 500, Layout::Random, 23));
    ASSERT_EQ(run_program_in(one.dir, {"row.dat"}).status, 0);
    const std::size_t row = read_file(one / "GRID.OUT").size();
    ASSERT_GT(row, 0u);
    const int rows = static_cast<int>(kept.size() / row) + 2;
    unlink((one / "GRID.OUT").c_str());
    write_file(one / "rows.dat", deck(head(rows), 500, Layout::Random, 23));
    ASSERT_EQ(run_program_in(one.dir, {"rows.dat"}).status, 0);
    const std::string whole = read_file(one / "GRID.OUT");
    ASSERT_GE(whole.size(), kept.size());
    EXPECT_TRUE(whole.compare(0, kept.size(), kept) == 0) << "not a prefix of the whole output";
  }
}

}  // namespace
}  // namespace dk::test
