#include "companion/output_file.h"

#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "companion/cli.h"

namespace dk::tool {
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
    std::set<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(OutputFileTest, AppearsOnlyWhenCommittedAndKeepsItsExtension) {
  OutputFile out(at("map.tif"), false);
  out.write("abc");
  EXPECT_EQ(listing().count("map.tif"), 0u);
  EXPECT_EQ(out.temp_path().substr(out.temp_path().size() - 4), ".tif");
  EXPECT_EQ(out.temp_path().rfind(at(".map."), 0), 0u);
  out.write("def");
  out.commit();
  EXPECT_EQ(listing(), (std::set<std::string>{"map.tif"}));
  EXPECT_EQ(slurp(at("map.tif")), "abcdef");
}

TEST_F(OutputFileTest, AbandonedOutputLeavesNothingBehind) {
  {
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
  EXPECT_EQ(listing().size(), 1u);

  OutputFile out(at("old.csv"), true);
  out.write("new");
  out.commit();
  EXPECT_EQ(slurp(at("old.csv")), "new");
}

TEST_F(OutputFileTest, DanglingLinkCountsAsExisting) {
  ASSERT_EQ(::symlink("nowhere", at("link.png").c_str()), 0);
  EXPECT_THROW(OutputFile(at("link.png"), false), ToolFailure);
}

TEST_F(OutputFileTest, FileThatAppearsMeanwhileIsNotReplaced) {
  OutputFile out(at("race.csv"), false);
  out.write("mine");
  put(at("race.csv"), "theirs");
  EXPECT_THROW(out.commit(), ToolFailure);
  EXPECT_EQ(slurp(at("race.csv")), "theirs");
}

TEST_F(OutputFileTest, SidecarsMoveToTheFinalStem) {
  OutputFile out(at("grid.asc"), false);
  out.write("raster");
  const std::string stem = out.temp_path().substr(0, out.temp_path().size() - 4);
  put(stem + ".prj", "crs");
  put(out.temp_path() + ".aux.xml", "meta");
  out.commit({stem + ".prj", out.temp_path() + ".aux.xml"});
  EXPECT_EQ(listing(), (std::set<std::string>{"grid.asc", "grid.prj", "grid.asc.aux.xml"}));
  EXPECT_EQ(slurp(at("grid.prj")), "crs");
}

TEST_F(OutputFileTest, MissingDirectoryIsAFailure) {
  EXPECT_THROW(OutputFile(at("no/such/dir.csv"), false), ToolFailure);
}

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
}  // namespace dk::tool
