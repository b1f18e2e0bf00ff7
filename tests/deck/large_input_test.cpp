// Decks of extreme shape read with the plain rules (their cost is linear;
// speed itself is measured outside the tests).
#include <gtest/gtest.h>

#include <string>

#include "base/byte_source.h"
#include "deck/free_format.h"
#include "deck/readers.h"
#include "support/failures.h"

namespace dk {
namespace {

TEST(LargeInput, AMillionDataRecords) {
  std::string deck;
  deck.reserve(20'000'000);
  for (int i = 1; i <= 1'000'000; ++i)
    deck += std::to_string(i % 97) + ".5 " + std::to_string(i % 1000) + " " +
            std::to_string(i / 1000) + "\n";
  StringSource src(deck);
  FreeFormatReader r(src, "big.dat");
  DataSet data;
  DataRecordHolder holder;
  DataMaxima extent;
  read_data(r, holder, data, extent);
  ASSERT_EQ(data.NDATA, 1'000'000);
  EXPECT_EQ(data.value(1'000'000), 1'000'000 % 97 + 0.5f);
  EXPECT_EQ(data.x(999'999), 999.0f);
  EXPECT_EQ(extent.XMAX, 1000.0f);
  EXPECT_EQ(extent.YMAX, 999.0f);
}

TEST(LargeInput, LongRunsOfBlankLinesAndSeparators) {
  struct Case {
    const char* what;
    std::string deck;
    float a, b, c;
  };
  const Case cases[] = {
      {"a million blank lines", std::string(1'000'000, '\n') + "1 2 3\n", 1, 2, 3},
      {"a million blanks", std::string(1'000'000, ' ') + "1 2 3\n", 1, 2, 3},
      {"a million commas: three nulls, then the line is skipped",
       std::string(1'000'000, ',') + "\n4 5 6\n", 7, 8, 9},
      {"a million tabs and CR LF lines", std::string(1'000'000, '\t') + "\r\n\r\n1,2,3\r\n", 1, 2, 3},
  };
  for (const Case& c : cases) {
    StringSource src(c.deck);
    FreeFormatReader r(src, "big.dat");
    float a = 7, b = 8, x = 9;
    ASSERT_TRUE(r.read({&a, &b, &x})) << c.what;
    EXPECT_EQ(a, c.a) << c.what;
    EXPECT_EQ(b, c.b) << c.what;
    EXPECT_EQ(x, c.c) << c.what;
  }
}

TEST(LargeInput, ValueOfHundredThousandCharacters) {
  // A long integer is still read whole (and is out of range); a long real
  // is invalid at over 100 characters.
  for (const auto& [text, number] :
       {std::pair{std::string(100'000, '7'), 6100}, std::pair{std::string(100'000, '1') + ".0", 6103}}) {
    StringSource src(text + "\n");
    FreeFormatReader r(src, "big.dat");
    std::int32_t i = 0;
    float f = 0;
    const auto e = test::failure_of([&] {
      if (number == 6100) r.read({&i});
      else r.read({&f});
    });
    ASSERT_TRUE(e) << "no failure";
    EXPECT_EQ(e->number, number);
  }
}

}  // namespace
}  // namespace dk
