// Decks of extreme shape read with the plain rules (their cost is linear;
// speed itself is measured outside the tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
      {"a million tabs and CR LF lines", std::string(1'000'000, '\t') + "\r\n\r\n1,2,3\r\n", 1, 2,
       3},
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
  for (const auto& [text, number] : {std::pair{std::string(100'000, '7'), 6100},
                                     std::pair{std::string(100'000, '1') + ".0", 6103}}) {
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

// `prefix`, then `fill` bytes without end; gives up (the end of the deck)
// after 64 MiB so that a reader without a line bound ends too.
class EndlessLine final : public ByteSource {
 public:
  EndlessLine(std::string prefix, char fill) : prefix_(std::move(prefix)), fill_(fill) {}
  long read(char* buf, std::size_t n) override {
    if (given_ >= kGiveUp) return 0;
    n = std::min<std::size_t>(n, kGiveUp - given_);
    std::size_t k = 0;
    for (; k < n && given_ + k < prefix_.size(); ++k) buf[k] = prefix_[given_ + k];
    std::memset(buf + k, fill_, n - k);
    given_ += n;
    return static_cast<long>(n);
  }
  std::size_t given() const { return given_; }

 private:
  static constexpr std::size_t kGiveUp = std::size_t{64} << 20;
  std::string prefix_;
  char fill_;
  std::size_t given_ = 0;
};

TEST(LargeInput, LineWithoutEndFailsAtTheBound) {
  const struct {
    const char* what;
    const char* prefix;
    char fill;
    bool data_read;  // with the end-of-data branch, which does not cover it
  } cases[] = {
      {"NUL bytes, as /dev/zero", "", '\0', false},
      {"NUL bytes in a data record", "1 2 ", '\0', true},
      {"digits of one value", "", '7', false},
      {"blanks", "", ' ', false},
      {"0x1A bytes, looked ahead for the end", "", '\x1a', true},
      {"the rest of a line after its values", "5 ", 'x', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EndlessLine src(c.prefix, c.fill);
    FreeFormatReader r(src, "zero.dat");
    std::int32_t i = 0;
    float a = 0, b = 0, x = 0;
    const auto e = test::failure_of([&] {
      if (c.data_read) r.read({&a, &b, &x}, true);
      else r.read({&i});
    });
    ASSERT_TRUE(e) << "no failure";
    EXPECT_EQ(e->report(),
              "\r\nrun-time error F6500: READ(zero.dat)\r\n- line longer than 1048576 bytes\r\n");
    // Read no further than a buffer that holds the line: twice the bound.
    EXPECT_LE(src.given(), 2 * kMaxLineBytes) << "read on past the bound";
  }
}

TEST(LargeInput, LineOfExactlyTheBoundIsRead) {
  // The line feed is not counted; a carriage return is.
  for (const std::string& end : {std::string("\n"), std::string("\r\n")}) {
    const std::string line = "7" + std::string(kMaxLineBytes - end.size(), ' ');
    StringSource src(line + end + "8\n" + std::string(kMaxLineBytes, '\x1a'));
    FreeFormatReader r(src, "big.dat");
    std::int32_t a = 0, b = 0;
    ASSERT_TRUE(r.read({&a}));
    ASSERT_TRUE(r.read({&b}));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_FALSE(r.read({&a}, true));  // the 0x1A run, a whole line's worth, is the end
  }
  const auto e = test::failure_of([] {
    StringSource src("7" + std::string(kMaxLineBytes, ' ') + "\n8\n");
    FreeFormatReader r(src, "big.dat");
    std::int32_t a = 0;
    r.read({&a});
  });
  ASSERT_TRUE(e) << "a line one byte over the bound is read";
  EXPECT_EQ(e->number, 6500);
}

}  // namespace
}  // namespace dk
