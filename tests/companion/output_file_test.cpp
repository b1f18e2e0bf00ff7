#include "companion/output_file.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/write_fully.h"
#include "companion/cli.h"
#include "runs/progress_line.h"
#include "support/files.h"

namespace dk::companion {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dk-output-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    for (const auto& name : listing()) ::unlink((dir_ + "/" + name).c_str());
    ::rmdir(dir_.c_str());
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::set<std::string> listing() const {
    const std::vector<std::string> names = test::names_in(dir_);
    return {names.begin(), names.end()};
  }
  static std::string slurp(const std::string& path) { return test::read_file(path); }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(OutputFileTest, AppearsOnlyWhenCommittedAndKeepsItsExtension) {
  OutputFile out(at("map.tif"), false);
  out.write("abc");
  EXPECT_EQ(listing().count("map.tif"), 0u);
  // The temporary keeps the extension, so code that picks a format by it sees the same one.
  EXPECT_EQ(out.temp_path().substr(out.temp_path().size() - 4), ".tif");
  // rfind with position 0 tests for a prefix: the temporary lies in the target's own directory, as
  // .map. and more.
  EXPECT_EQ(out.temp_path().rfind(at(".map."), 0), 0u);
  out.write("def");
  out.commit();
  EXPECT_EQ(listing(), (std::set<std::string>{"map.tif"}));
  EXPECT_EQ(slurp(at("map.tif")), "abcdef");
}

TEST_F(OutputFileTest, AbandonedOutputLeavesNothingBehind) {
  {
    // The inner block ends without a commit, so the destructor has to clean up.
    OutputFile out(at("table.csv"), false);
    out.write("half a table");
    // A library's sidecar beside the temporary goes too.
    put(out.temp_path() + ".aux.xml", "<x/>");
  }
  EXPECT_TRUE(listing().empty());
}

TEST_F(OutputFileTest, ExistingFileIsRefusedUnlessReplacing) {
  put(at("old.csv"), "keep me");
  EXPECT_THROW(OutputFile(at("old.csv"), false), ToolFailure);
  EXPECT_EQ(slurp(at("old.csv")), "keep me");
  // The refusal comes from the constructor and must not leave a temporary beside the old file.
  EXPECT_EQ(listing().size(), 1u);

  OutputFile out(at("old.csv"), true);
  out.write("new");
  out.commit();
  EXPECT_EQ(slurp(at("old.csv")), "new");
}

TEST_F(OutputFileTest, DanglingLinkCountsAsExisting) {
  // The link's target does not exist, so a check that followed links would take the name as free.
  ASSERT_EQ(::symlink("nowhere", at("link.png").c_str()), 0);
  EXPECT_THROW(OutputFile(at("link.png"), false), ToolFailure);
}

TEST_F(OutputFileTest, FileThatAppearsMeanwhileIsNotReplaced) {
  OutputFile out(at("race.csv"), false);
  out.write("mine");
  // The name was free when the output was opened, so only a second check at commit can notice this
  // file.
  put(at("race.csv"), "theirs");
  EXPECT_THROW(out.commit(), ToolFailure);
  EXPECT_EQ(slurp(at("race.csv")), "theirs");
}

TEST_F(OutputFileTest, SidecarsMoveToTheFinalStem) {
  OutputFile out(at("grid.asc"), false);
  out.write("raster");
  // Cuts off the four characters of ".asc".
  const std::string stem = out.temp_path().substr(0, out.temp_path().size() - 4);
  put(stem + ".prj", "crs");
  put(out.temp_path() + ".aux.xml", "meta");
  // Two ways of naming are covered: .prj takes the place of the extension and gives grid.prj,
  // while .aux.xml is added to the full name and gives grid.asc.aux.xml.
  out.commit({stem + ".prj", out.temp_path() + ".aux.xml"});
  EXPECT_EQ(listing(), (std::set<std::string>{"grid.asc", "grid.prj", "grid.asc.aux.xml"}));
  EXPECT_EQ(slurp(at("grid.prj")), "crs");
}

TEST_F(OutputFileTest, MissingDirectoryIsAFailure) {
  EXPECT_THROW(OutputFile(at("no/such/dir.csv"), false), ToolFailure);
}

// Only a regular file is replaced; anything else is refused, with --force
// too, and stays as it was.
TEST_F(OutputFileTest, OnlyARegularFileIsReplaced) {
  put(at("real.csv"), "target");
  ASSERT_EQ(::mkdir(at("dir.csv").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("real.csv", at("link.csv").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/1", at("stdout.csv").c_str()), 0);
  ASSERT_EQ(::mkfifo(at("fifo.csv").c_str(), 0666), 0);
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {at("dir.csv"), at("dir.csv") + ": is a directory"},
      {at("link.csv"), at("link.csv") + ": is a symbolic link (only regular files are replaced)"},
      {at("stdout.csv"),
       at("stdout.csv") + ": is a symbolic link (only regular files are replaced)"},
      {at("fifo.csv"),
       at("fifo.csv") + ": is not a regular file (only regular files are replaced)"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A device of the scratch directory's own (as root), never one of the
  // system's: a fault here would replace it.
  if (::mknod(at("null.csv").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
    all.push_back({at("null.csv"),
                   at("null.csv") + ": is not a regular file (only regular files are replaced)"});
  const auto before = listing();
  for (const Case& c : all) {
    for (bool replace : {false, true}) {
      SCOPED_TRACE(c.path + (replace ? " (replace)" : ""));
      try {
        OutputFile out(c.path, replace);
        ADD_FAILURE() << "accepted";
      } catch (const ToolFailure& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      EXPECT_EQ(listing(), before);
    }
  }
  EXPECT_EQ(slurp(at("real.csv")), "target");
  EXPECT_EQ(slurp(at("link.csv")), "target");
}

// A kind of file that appears under the final name while the output is
// written is refused at the commit as well.
TEST_F(OutputFileTest, DirectoryThatAppearsMeanwhileIsNotReplaced) {
  // Replacing is allowed here, so the refusal below can only come from the kind of file.
  OutputFile out(at("late.csv"), true);
  out.write("mine");
  ASSERT_EQ(::mkdir(at("late.csv").c_str(), 0777), 0);
  EXPECT_THROW(out.commit(), ToolFailure);
  ::rmdir(at("late.csv").c_str());
}

// A name of the longest length the system allows, however long its stem:
// the temporary and its side files stay within the limit.
TEST_F(OutputFileTest, LongestNamesWork) {
  for (const std::string ext : {".csv", ".tif", ".a"}) {
    // The whole name is 255 bytes: for .csv, 251 letters and the extension.
    const std::string name = std::string(255 - ext.size(), 'n') + ext;
    SCOPED_TRACE(ext);
    OutputFile out(at(name), false);
    // Taking off the directory and its slash leaves the temporary's bare name. With the 8 bytes of
    // .aux.xml it may reach 40, so the name itself has at most 32, however long the final one is.
    EXPECT_LE(out.temp_path().size() - dir_.size() - 1 + std::string(".aux.xml").size(), 40u);
    out.write("long");
    out.commit();
    EXPECT_EQ(slurp(at(name)), "long");
    ::unlink(at(name).c_str());
  }
}

// The new file gets the mode the process's umask leaves of 0666.
TEST_F(OutputFileTest, ModeFollowsTheUmask) {
  // 0666 without the bits of 027 is 0640. The umask belongs to the whole process, so it is put
  // back before any assertion can leave the test.
  const mode_t old = ::umask(027);
  {
    OutputFile out(at("mode.csv"), false);
    out.write("x");
    out.commit();
  }
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(at("mode.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A signal that ends the process removes the temporary first, whichever
// terminating signal it is; the process still ends by that signal.
TEST_F(OutputFileTest, TerminatingSignalsLeaveNothingBehind) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGXFSZ, SIGUSR1}) {
    SCOPED_TRACE(sig);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const struct rlimit no_core { 0, 0 };
      ::setrlimit(RLIMIT_CORE, &no_core);
      OutputFile out(at("big.tif"), false);
      out.write(std::string(1 << 20, 'x'));
      ::raise(sig);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_TRUE(listing().empty());
  }
}

// A terminal as the progress line sees one: its bytes go to `fd`.
class TerminalOn final : public ByteSink {
 public:
  explicit TerminalOn(int fd) : fd_(fd) {}
  void write(std::string_view b) override { (void)write_fully(fd_, b.data(), b.size(), EIO); }
  long long terminal() const override { return 1; }
  int terminal_columns() const override { return 20; }  // room for "tool: 1/10" only
  int descriptor() const override { return fd_; }

 private:
  int fd_;
};

// A progress line shown before the temporary is made, or after, and gone
// before the signal or still there: the temporary is removed all the same,
// and the line, while shown, erased ("\r", its width in blanks, "\r").
TEST_F(OutputFileTest, TerminatingSignalsAlongsideAProgressLine) {
  const std::string drawn = "\rtool: 1/10", erased = "\r          \r";
  const struct {
    bool line_first, line_gone;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line_first ? "line first" : "temporary first") +
                 (c.line_gone ? ", line gone" : ""));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      TerminalOn err(fds[1]);
      const StringSink out;
      std::optional<ProgressLine> line;
      std::optional<OutputFile> temp;
      for (const bool make_line : {c.line_first, !c.line_first}) {
        if (make_line) {
          line.emplace(err, out, 10, std::chrono::seconds(0), "tool");
          line->update(1);
        } else {
          temp.emplace(at("map.tif"), false);
        }
      }
      if (c.line_gone) line.reset();
      ::raise(SIGINT);
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string seen;
    char b;
    while (::read(fds[0], &b, 1) == 1) seen += b;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(seen, drawn + erased);
    EXPECT_TRUE(listing().empty());
  }
}

// Status 2 is kept for usage errors, which also get the hint about --help. A ToolFailure or
// another standard exception gives 1 and its message alone, and success prints nothing.
TEST(RunTool, StatusesAndMessages) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_tool("tool", [] { return 0; }), 0);
  EXPECT_EQ(run_tool("tool", []() -> int { throw UsageError("missing operand"); }), 2);
  EXPECT_EQ(run_tool("tool", []() -> int { throw ToolFailure("x.csv: No such file"); }), 1);
  EXPECT_EQ(run_tool("tool", []() -> int { throw std::logic_error("oops"); }), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tool: missing operand\n"
            "Try 'tool --help' for more information.\n"
            "tool: x.csv: No such file\n"
            "tool: oops\n");
}

}  // namespace
}  // namespace dk::companion
