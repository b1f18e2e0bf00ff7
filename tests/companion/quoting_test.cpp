#include "companion/quoting.h"

#include <gtest/gtest.h>

namespace dk::companion {
namespace {

// What GNU cat 9.1 prints for a missing file of each name under a UTF-8
// locale ("cat: NAME: No such file or directory").
TEST(Quoting, AsTheGnuToolsQuoteFileNames) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"grid.tif", "grid.tif"},
      {"a%+,-./:]_b", "a%+,-./:]_b"},
      {"a@b", "a@b"},
      {"-a", "-a"},
      {"a#", "a#"},
      {"a~", "a~"},
      {"a{", "a{"},
      {"\xc3\xa9.csv", "\xc3\xa9.csv"},
      {"", "''"},
      {"a b", "'a b'"},
      {"#a", "'#a'"},
      {"~a", "'~a'"},
      {"{", "'{'"},
      {"a=b", "'a=b'"},
      {"a?b", "'a?b'"},
      {"a*b", "'a*b'"},
      {"a[b", "'a[b'"},
      {"a^b", "'a^b'"},
      {"a!b", "'a!b'"},
      {"a$b", "'a$b'"},
      {"a\\b", "'a\\b'"},
      {"a\"b", "'a\"b'"},
      {"a'b", "\"a'b\""},
      {"a'b c", "\"a'b c\""},
      {"'", "\"'\""},
      {"a'b&c", "'a'\\''b&c'"},
      {"a'b#", "'a'\\''b#'"},
      {"\n'", "''$'\\n'\\'''"},
      {"a\nb", "'a'$'\\n''b'"},
      {"a\n", "'a'$'\\n'"},
      {"\na", "''$'\\n''a'"},
      {"a\x1b[31mb", "'a'$'\\033''[31mb'"},
      {"a\x7f", "'a'$'\\177'"},
      {"\xff", "''$'\\377'"},
      {"a\t\rb", "'a'$'\\t\\r''b'"},
      // C1 controls and broken UTF-8 are bytes to escape.
      {"a\xc2\x85", "'a'$'\\302\\205'"},
      {"\xc3(", "''$'\\303''('"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_name(c.name), c.shown) << c.shown;
}

TEST(Quoting, AlwaysQuotedForNamesInASentence) {
  EXPECT_EQ(always_quoted_name("b.dat"), "'b.dat'");
  EXPECT_EQ(always_quoted_name("a b"), "'a b'");
  EXPECT_EQ(always_quoted_name("a\nb"), "'a'$'\\n''b'");
  EXPECT_EQ(always_quoted_name(""), "''");
}

// Free text stays as it is, blanks, quotes and UTF-8 too, until a character
// would not print: then all of it is quoted as a name.
TEST(Quoting, TextThatPrintsStaysAsItIsAndOtherTextIsQuoted) {
  EXPECT_EQ(printable_text("zinc of p.csv, where w IN (1, 2) and n = 'it''s' \xc3\xa9"),
            "zinc of p.csv, where w IN (1, 2) and n = 'it''s' \xc3\xa9");
  EXPECT_EQ(printable_text(""), "");
  EXPECT_EQ(printable_text("w IN (1,\n2)"), "'w IN (1,'$'\\n''2)'");
  EXPECT_EQ(printable_text("a\tb"), "'a'$'\\t''b'");
  EXPECT_EQ(printable_text("\x1b[2J"), "''$'\\033''[2J'");
  EXPECT_EQ(printable_text("a\xff"), "'a'$'\\377'");
}

}  // namespace
}  // namespace dk::companion
