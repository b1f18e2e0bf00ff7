/*
 * Tests how ArgumentScanner splits a command line: next_option moves from option to option, value
 * or no_value then settles what belongs to the current one, and the remaining words are gathered
 * as operands.
 */
#include "companion/arguments.h"

#include <gtest/gtest.h>

#include "companion/cli.h"

namespace dk::tool {
namespace {

TEST(ArgumentScanner, OptionsValuesAndOperandsInAnyOrder) {
  const std::vector<std::string> args = {"deck.dat", "--cutoff=5", "-of", "GTiff", "-",
                                         "--force",  "--",         "--png", "-x"};
  ArgumentScanner scan(args);
  // Passes over deck.dat, which is kept as an operand.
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
  const std::vector<std::string> missing = {"--cutoff"};
  ArgumentScanner a(missing);
  ASSERT_TRUE(a.next_option());
  // No word follows --cutoff, and the error comes from asking for the value, not from finding the
  // option.
  EXPECT_THROW(a.value(), UsageError);

  const std::vector<std::string> extra = {"--force=yes"};
  ArgumentScanner b(extra);
  ASSERT_TRUE(b.next_option());
  EXPECT_THROW(b.no_value(), UsageError);

  const std::vector<std::string> empty = {"--png="};
  ArgumentScanner c(empty);
  ASSERT_TRUE(c.next_option());
  // An empty text after the equals sign is refused like a missing value.
  EXPECT_THROW(c.value(), UsageError);
}

}  // namespace
}  // namespace dk::tool
