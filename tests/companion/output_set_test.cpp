#include "companion/output_set.h"

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "companion/cli.h"
#include "support/files.h"

namespace dk::companion {
namespace {

std::set<std::string> listing(const test::Scratch& s) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.dir))
    names.insert(e.path().filename().string());
  return names;
}

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(accepted)";
}

// Two names of one file are one output, however they are spelled.
TEST(OutputSet, OneFileNamedTwiceIsRefused) {
  test::Scratch s;
  test::write_file(s / "old.csv", "old");
  ASSERT_EQ(::mkdir((s / "sub").c_str(), 0777), 0);
  ASSERT_EQ(::link((s / "old.csv").c_str(), (s / "hard.csv").c_str()), 0);
  struct Case {
    std::string first, second, message;
  };
  const Case cases[] = {
      {s / "a.out", s / "a.out", "'" + s / "a.out" + "' named for two outputs"},
      {s / "a.out", s.dir + "/./a.out",
       "'" + s / "a.out" + "' and '" + s.dir + "/./a.out' are one file, named for two outputs"},
      {s / "a.out", s / "sub/../a.out",
       "'" + s / "a.out" + "' and '" + s / "sub/../a.out" +
           "' are one file, named for two outputs"},
      {s / "old.csv", s / "hard.csv",
       "'" + s / "old.csv" + "' and '" + s / "hard.csv" + "' are one file, named for two outputs"},
  };
  const auto before = listing(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    OutputSet set({}, "is an input");
    set.add(c.first, true);
    EXPECT_THROW(set.add(c.second, true), UsageError);
    EXPECT_EQ(message_of([&] { set.add(c.second, true); }), c.message);
  }
  EXPECT_EQ(listing(s), before);
}

// An input, under any name, is never an output, nor a side file of one.
TEST(OutputSet, InputsAreNeverWritten) {
  test::Scratch s;
  test::write_file(s / "deck.dat", "deck");
  ASSERT_EQ(::link((s / "deck.dat").c_str(), (s / "o.prj").c_str()), 0);
  ASSERT_EQ(::symlink("deck.dat", (s / "alias.dat").c_str()), 0);
  OutputSet set({s / "deck.dat"}, "is the deck itself");
  EXPECT_EQ(message_of([&] { set.add(s / "o.prj", true); }), s / "o.prj" + ": is the deck itself");
  EXPECT_EQ(message_of([&] { set.add(s / "alias.dat", true); }),
            s / "alias.dat" + ": is the deck itself");
  const auto before = listing(s);
  {
    OutputFile& out = set.add(s / "o.asc", true);
    out.write("raster");
    const std::string prj = out.temp_path().substr(0, out.temp_path().size() - 4) + ".prj";
    test::write_file(prj, "WKT");
    out.finish({prj});
    EXPECT_EQ(message_of([&] { set.commit(); }), s / "o.prj" + ": is the deck itself");
  }
  EXPECT_EQ(test::read_file(s / "deck.dat"), "deck");
  EXPECT_EQ(listing(s).count("o.asc"), 0u);
}

// The outputs appear together or not at all: a final name that is taken
// when the set commits stops every output of it.
TEST(OutputSet, NothingAppearsUnlessEverythingCan) {
  test::Scratch s;
  {
    OutputSet set({}, "is an input");
    OutputFile& a = set.add(s / "a.csv", false);
    OutputFile& b = set.add(s / "b.png", false);
    a.write("a");
    b.write("b");
    test::write_file(s / "b.png", "theirs");
    EXPECT_EQ(message_of([&] { set.commit(); }),
              s / "b.png" + ": file exists (use --force to replace it)");
  }
  EXPECT_EQ(listing(s), (std::set<std::string>{"b.png"}));
  EXPECT_EQ(test::read_file(s / "b.png"), "theirs");
  {
    OutputSet set({}, "is an input");
    set.add(s / "a.csv", false).write("a");
    set.add(s / "c.png", false).write("c");
    set.commit();
  }
  EXPECT_EQ(listing(s), (std::set<std::string>{"a.csv", "b.png", "c.png"}));
  EXPECT_EQ(test::read_file(s / "c.png"), "c");
}

// A rename that fails midway takes back what the set placed where nothing
// was, replacing or not; a file it replaced cannot come back, and is kept.
TEST(OutputSet, AFailedRenameTakesBackTheNewNames) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "not replacing");
    test::Scratch s;
    if (replace) test::write_file(s / "old.txt", "old");
    {
      OutputSet set({}, "is an input");
      set.add(s / "a.csv", replace).write("a");
      if (replace) set.add(s / "old.txt", replace).write("new");
      OutputFile& b = set.add(s / "b.png", replace);
      b.write("b");
      b.finish();
      // Its temporary gone: the set's last rename fails.
      ASSERT_EQ(::unlink(b.temp_path().c_str()), 0);
      EXPECT_NE(message_of([&] { set.commit(); }), "(accepted)");
    }
    if (replace) {
      EXPECT_EQ(listing(s), (std::set<std::string>{"old.txt"}));
      EXPECT_EQ(test::read_file(s / "old.txt"), "new");
    } else {
      EXPECT_EQ(listing(s), (std::set<std::string>{}));
    }
  }
}

// Files the output displaces (the replaced dataset's side files) go when
// replacing, and stop the commit when not.
TEST(OutputSet, DisplacedFilesGoOnlyWhenReplacing) {
  test::Scratch s;
  test::write_file(s / "g.asc", "old raster");
  test::write_file(s / "g.prj", "old crs");
  {
    OutputSet set({}, "is an input");
    OutputFile& out = set.add(s / "g.asc", true);
    out.write("new raster");
    out.finish({}, {s / "g.prj"});
    set.commit();
  }
  EXPECT_EQ(listing(s), (std::set<std::string>{"g.asc"}));
  EXPECT_EQ(test::read_file(s / "g.asc"), "new raster");
  test::write_file(s / "h.prj", "orphan");
  {
    OutputSet set({}, "is an input");
    OutputFile& out = set.add(s / "h.asc", false);
    out.write("raster");
    out.finish({}, {s / "h.prj"});
    EXPECT_EQ(message_of([&] { set.commit(); }),
              s / "h.prj" + ": file exists (use --force to replace it)");
  }
  EXPECT_EQ(listing(s), (std::set<std::string>{"g.asc", "h.prj"}));
  // Only a regular file is removed.
  ASSERT_EQ(::mkdir((s / "k.prj").c_str(), 0777), 0);
  {
    OutputSet set({}, "is an input");
    OutputFile& out = set.add(s / "k.asc", true);
    out.finish({}, {s / "k.prj"});
    EXPECT_EQ(message_of([&] { set.commit(); }), s / "k.prj" + ": is a directory");
  }
  EXPECT_EQ(listing(s), (std::set<std::string>{"g.asc", "h.prj", "k.prj"}));
}

}  // namespace
}  // namespace dk::companion
