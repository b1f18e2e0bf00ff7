/*
 * Tests ArgumentScanner, which walks a command line option by option and sets the operands aside.
 * The calls go in a fixed order: next_option moves to an option, name tells which one, and then
 * value, no_value, flag, help_or_version or unrecognized settles it. The operands are read once
 * next_option has returned false. Mistakes come out as UsageError, whose text is checked word for
 * word.
 */
#include "companion/arguments.h"

#include <gtest/gtest.h>

#include "companion/cli.h"

namespace dk::companion {
namespace {

TEST(ArgumentScanner, OptionsValuesAndOperandsInAnyOrder) {
  // The list mixes both ways to give a value, after "=" and as the next word, with operands before
  // and after the options.
  const std::vector<std::string> args = {"deck.dat", "--cutoff=5", "-of",   "GTiff", "-",
                                         "--force",  "--",         "--png", "-x"};
  ArgumentScanner scan(args);
  ASSERT_TRUE(scan.next_option());
  EXPECT_EQ(scan.name(), "--cutoff");
  EXPECT_EQ(scan.value(), "5");
  ASSERT_TRUE(scan.next_option());
  EXPECT_EQ(scan.name(), "-of");
  EXPECT_EQ(scan.value(), "GTiff");  // the next word
  ASSERT_TRUE(scan.next_option());
  EXPECT_EQ(scan.name(), "--force");
  scan.no_value();
  EXPECT_FALSE(scan.next_option());
  // "-" is an operand; everything after "--" is too.
  EXPECT_EQ(scan.operands(), (std::vector<std::string>{"deck.dat", "-", "--png", "-x"}));
}

TEST(ArgumentScanner, MistakesAreUsageErrors) {
  // The option is the last word, so there is no next word to take as its value.
  const std::vector<std::string> missing = {"--cutoff"};
  ArgumentScanner a(missing);
  ASSERT_TRUE(a.next_option());
  EXPECT_THROW(a.value(), UsageError);

  const std::vector<std::string> extra = {"--force=yes"};
  ArgumentScanner b(extra);
  ASSERT_TRUE(b.next_option());
  EXPECT_THROW(b.no_value(), UsageError);

  // An "=" with nothing after it is a mistake, not an empty value.
  const std::vector<std::string> empty = {"--png="};
  ArgumentScanner c(empty);
  ASSERT_TRUE(c.next_option());
  EXPECT_THROW(c.value(), UsageError);
}

// What every companion's loop shares: --help and --version wherever they
// stand (a value refused), flags, and the GNU words for an option the
// command does not take.
TEST(ArgumentScanner, HelpVersionFlagsAndUnknownOptions) {
  const std::vector<std::string> args = {"d", "--version", "--cv", "--help"};
  ArgumentScanner scan(args);
  bool help = false, version = false, cv = false;
  ASSERT_TRUE(scan.next_option());
  EXPECT_TRUE(scan.help_or_version(help, version));
  // Only the flag of the option met is set; help stays false until its own word is reached.
  EXPECT_TRUE(version && !help);
  ASSERT_TRUE(scan.next_option());
  // False means the option was not used up, so the caller can still hand it to flag.
  EXPECT_FALSE(scan.help_or_version(help, version));
  scan.flag(cv);
  EXPECT_TRUE(cv);
  ASSERT_TRUE(scan.next_option());
  EXPECT_TRUE(scan.help_or_version(help, version));
  EXPECT_TRUE(help);
  EXPECT_FALSE(scan.next_option());

  struct Case {
    std::string word, message;
  };
  for (const Case& c :
       {Case{"--help=1", "option '--help' doesn't allow an argument"},
        Case{"--version=", "option '--version' doesn't allow an argument"},
        Case{"--cv=yes", "option '--cv' doesn't allow an argument"},
        Case{"--nope=3", "unrecognized option '--nope=3'"}, Case{"-q", "invalid option -- 'q'"},
        Case{"-of", "invalid option -- 'of'"}}) {
    SCOPED_TRACE(c.word);
    const std::vector<std::string> one = {c.word};
    ArgumentScanner s(one);
    ASSERT_TRUE(s.next_option());
    try {
      bool f = false;
      // This is the order of a command's own loop: the shared options first, then its own flags,
      // and the rest to unrecognized. "--cv=yes" thus fails inside flag, "--help=1" already in
      // help_or_version.
      if (!s.help_or_version(help, version)) {
        if (s.name() == "--cv") s.flag(f);
        else s.unrecognized();
      }
      // Reached only if nothing threw.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace dk::companion
