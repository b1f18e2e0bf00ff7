#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/failure.h"
#include "deck/free_format.h"
#include "support/bits.h"
#include "support/deck_text.h"

namespace dk {
namespace {

const std::string& kName = test::kDeckName;
using Deck = test::DeckText;
using test::bits;
using test::expect_read_error;

// Hands out its text one byte per read, so that every byte of a deck lies
// at a boundary of the reader's buffer.
class TrickleSource final : public ByteSource {
 public:
  explicit TrickleSource(std::string text) : text_(std::move(text)) {}
  long read(char* buf, std::size_t n) override {
    if (n == 0 || pos_ == text_.size()) return 0;
    *buf = text_[pos_++];
    return 1;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

std::int32_t read_int(const std::string& text) {
  Deck d(text);
  std::int32_t v = -999;
  d.reader.read({&v});
  return v;
}

float read_real(const std::string& text) {
  Deck d(text);
  float v = -999.0f;
  d.reader.read({&v});
  return v;
}

// Three real targets that start at 91, 92 and 93, so that a target left
// alone by a null or a slash shows; then one further read of a single real,
// which tells where the first read left the deck (nullopt: at its end).
TEST(FreeFormat, SeparatorsNullsSlashRepeatsAndLines) {
  struct Case {
    const char* deck;
    float a, b, c;
    std::optional<float> next;
  };
  const Case cases[] = {
      // Rest of the line after the last target is skipped.
      {"1 2 3\n4\n", 1, 2, 3, 4},
      {"1 2 3 4 5\n6\n", 1, 2, 3, 6},
      {"1 2 3 , 4\n5\n", 1, 2, 3, 5},
      // Last value ended by the line end: the next line is not skipped.
      {"1\n2\n3\n4\n", 1, 2, 3, 4},
      // A carriage return ends the values of its line.
      {"1 2\r 3\n4\n5\n", 1, 2, 4, 5},
      {"1 2 3\r\n4\r\n", 1, 2, 3, 4},
      // Blank lines and tabs are passed over; a last line without line end.
      {"\n \n\t1\n\n2\t3", 1, 2, 3, std::nullopt},
      {"1,2,3", 1, 2, 3, std::nullopt},
      // Blanks around a comma belong to the one separator.
      {"1 , 2\t,\t3\n4", 1, 2, 3, 4},
      {"1 ,\n2 3", 1, 2, 3, std::nullopt},
      // A comma after a value ended by a line end is its separator.
      {"5\n,6,7", 5, 6, 7, std::nullopt},
      {"5\n\n ,6 7", 5, 6, 7, std::nullopt},
      {"5\r junk\n,6,7", 5, 6, 7, std::nullopt},
      // Null values.
      {",5,6", 91, 5, 6, std::nullopt},
      {"5,,6", 5, 92, 6, std::nullopt},
      {"5, ,6", 5, 92, 6, std::nullopt},
      {"5,\n,6", 5, 92, 6, std::nullopt},
      {"5 ,\n,6", 5, 92, 6, std::nullopt},
      {"\n ,5,6", 91, 5, 6, std::nullopt},  // the start of the read
      {"5,\r\n,6", 5, 92, 6, std::nullopt},
      {"5 , ,6", 5, 92, 6, std::nullopt},
      {"1,2,,\n9", 1, 2, 93, 9},
      // A slash ends the read; the rest of its line is skipped.
      {"1.0 2.0 /\n4", 1, 2, 93, 4},
      {"1.0/2.0\n4", 1, 92, 93, 4},
      {"/ 1 2 3\n4", 91, 92, 93, 4},
      {"1\n/\n4", 1, 92, 93, 4},
      // Repeats.
      {"3*0.0\n4", 0, 0, 0, 4},
      {"2*7 8", 7, 7, 8, std::nullopt},
      {"2*\n4\n5", 91, 92, 4, 5},
      {"2*,7", 91, 92, 7, std::nullopt},
      {"1 2* 8", 1, 92, 93, std::nullopt},
      {"1 5*2 8\n4", 1, 2, 2, 4},
      {"2*5/\n4", 5, 5, 93, 4},
      // 0x1A bytes at the very end are the end of the deck.
      {"1 2 3\n\x1a\x1a", 1, 2, 3, std::nullopt},
      {"1 2 3\x1a\x1a", 1, 2, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const bool trickle : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(std::string(c.deck)) + (trickle ? " byte by byte" : ""));
      StringSource whole(c.deck);
      TrickleSource bytes(c.deck);
      FreeFormatReader reader(trickle ? static_cast<ByteSource&>(bytes) : whole, kName);
      float a = 91, b = 92, x = 93;
      ASSERT_TRUE(reader.read({&a, &b, &x}, true));
      EXPECT_EQ(a, c.a);
      EXPECT_EQ(b, c.b);
      EXPECT_EQ(x, c.c);
      float n = -1;
      const bool got = reader.read({&n}, true);
      EXPECT_EQ(got, c.next.has_value());
      if (got && c.next) {
        EXPECT_EQ(n, *c.next);
      }
    }
  }
}

// A run of 0x1A bytes is the end only when nothing follows it, however the
// deck arrives in pieces.
TEST(FreeFormat, SubstituteBytesAcrossReads) {
  for (const bool trickle : {false, true}) {
    SCOPED_TRACE(trickle ? "byte by byte" : "whole");
    auto reader_over = [&](const std::string& text) {
      return trickle ? std::unique_ptr<ByteSource>(new TrickleSource(text))
                     : std::unique_ptr<ByteSource>(new StringSource(text));
    };
    {
      auto src = reader_over("5\n\x1a\x1a\x1a");
      FreeFormatReader r(*src, kName);
      std::int32_t a = 0;
      ASSERT_TRUE(r.read({&a}, true));
      EXPECT_EQ(a, 5);
      EXPECT_FALSE(r.read({&a}, true));
    }
    expect_read_error(
        [&] {
          auto src = reader_over(
              "5\n\x1a\x1a\x1a"
              "7\n");
          FreeFormatReader r(*src, kName);
          std::int32_t a = 0;
          r.read({&a}, true);
          r.read({&a}, true);
        },
        6101, "0x1A run with a value after it");
    {
      // Skipped text may hold 0x1A bytes: they are only characters there.
      auto src = reader_over("5 \x1a\x1a\n6\x1a");
      FreeFormatReader r(*src, kName);
      std::int32_t a = 0, b = 0;
      ASSERT_TRUE(r.read({&a}, true));
      ASSERT_TRUE(r.read({&b}, true));
      EXPECT_EQ(a, 5);
      EXPECT_EQ(b, 6);
      EXPECT_FALSE(r.read({&a}, true));
    }
  }
}

TEST(FreeFormat, MixedTargetsAndSuccessiveReads) {
  Deck d("2\n1.0 2.0 3.0 45.0 0.5\n10 100.5 extra\n  1\n");
  std::int32_t iopt = 0, nclose = 0, istat = 0;
  float v[5] = {};
  float radius = 0;
  ASSERT_TRUE(d.reader.read({&iopt}));
  ASSERT_TRUE(d.reader.read({&v[0], &v[1], &v[2], &v[3], &v[4]}));
  ASSERT_TRUE(d.reader.read({&nclose, &radius}));
  ASSERT_TRUE(d.reader.read({&istat}));
  EXPECT_EQ(iopt, 2);
  EXPECT_EQ(v[3], 45.0f);
  EXPECT_EQ(v[4], 0.5f);
  EXPECT_EQ(nclose, 10);
  EXPECT_EQ(radius, 100.5f);
  EXPECT_EQ(istat, 1);
}

TEST(FreeFormat, IntegerForms) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"+7", 7},
      {"-42", -42},
      {"000000000000000000000042", 42},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2#101", 5},
      {"36#Z", 35},
      {"36#z", 35},
      {"8#777", 511},
      {"#ff", 255},
      {"#FF", 255},
      {"-16#FF", -255},
      {"-#10", -16},
      {"16#7FFFFFFF", INT32_MAX},
      {"-16#80000000", INT32_MIN},
      {"2*7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_int(c.text), c.value);
  }
}

TEST(FreeFormat, RealForms) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"5", 5.0f},
      {"1.5", 1.5f},
      {"-.5", -0.5f},
      {"5.", 5.0f},
      {"+2.25", 2.25f},
      {"1E2", 100.0f},
      {"1.5e+3", 1500.0f},
      {"1.5D3", 1500.0f},
      {"2.5d-1", 0.25f},
      {"1.5+3", 1500.0f},
      {"1.5-3", static_cast<float>(0.0015)},
      {"0.1", static_cast<float>(0.1)},
      {"3.4028234e38", FLT_MAX},
      {"-3.4028234e38", -FLT_MAX},
      {"1e-40", static_cast<float>(1e-40)},  // subnormal
      {"1e-50", 0.0f},
      {"1e-99999", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bits(read_real(c.text)), bits(c.value));
  }
  EXPECT_EQ(bits(read_real("-1e-50")), 0x80000000u);
}

// 1 + 2^-24 is the midpoint between the floats 1 and 1 + 2^-23; the text
// lies above it by 1e-29, far less than half a double ulp at 1 (2^-53).
// Rounded straight to a float it would give 1 + 2^-23 (0x3F800001); through
// the double it first becomes the midpoint exactly, which ties to even: 1.
TEST(FreeFormat, RealRoundsToDoubleThenToFloat) {
  EXPECT_EQ(bits(read_real("1.00000005960464477539062500001")), 0x3F800000u);
  EXPECT_EQ(bits(read_real("-1.00000005960464477539062500001")), 0xBF800000u);
  // Just above the midpoint by more than the double can hide: rounds up.
  EXPECT_EQ(bits(read_real("1.0000000596046449")), 0x3F800001u);
}

TEST(FreeFormat, LongValuesAndManyBlankLines) {
  // A real of exactly 100 characters is fine.
  EXPECT_EQ(read_real("1." + std::string(98, '0')), 1.0f);
  {
    // An integer far longer than 255 characters is one value, read whole.
    Deck d(std::string(99998, '0') + "42 7\n");
    std::int32_t a = 0, b = 0;
    ASSERT_TRUE(d.reader.read({&a, &b}));
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 7);
  }
  {
    Deck d(std::string(100000, '\n') + "5\n" + std::string(100000, ' ') + "\n6");
    std::int32_t a = 0, b = 0;
    ASSERT_TRUE(d.reader.read({&a}));
    ASSERT_TRUE(d.reader.read({&b}));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
  }
  {
    // A long run of 0x1A bytes at the end is still the end.
    Deck d("5\n" + std::string(200000, '\x1a'));
    std::int32_t a = 0;
    ASSERT_TRUE(d.reader.read({&a}));
    EXPECT_FALSE(d.reader.read({&a}, true));
  }
}

TEST(FreeFormat, MalformedValues) {
  struct Case {
    std::string text;
    bool integer;  // else a real target
    int number;
  };
  const Case cases[] = {
      {"2147483648", true, 6100},
      {"-2147483649", true, 6100},
      {"16#80000000", true, 6100},
      {"99999999999999999999x", true, 6101},  // form before range
      {"2.0", true, 6101},
      {"10.0", true, 6101},
      {"12a", true, 6101},
      {"+", true, 6101},
      {"1\x1a"
       "2",
       true, 6101},
      {"\x1a\n", true, 6101},  // 0x1A not at the very end is a character
      {"a*5", true, 6101},
      {"2#102", true, 6101},
      {"16#", true, 6101},
      {"8#9#1", true, 6101},  // bad digit met before the second #
      {"1#0", true, 6303},
      {"0#1", true, 6303},
      {"37#1", true, 6303},
      {"1#5#3", true, 6303},  // radix checked at the first #
      {"2#1#0", true, 6302},
      {"#1#0", true, 6302},
      {"+", false, 6103},
      {".", false, 6103},
      {"+.", false, 6103},
      {"-e5", false, 6103},
      {"1.5E", false, 6103},
      {"1.5E+-3", false, 6103},
      {"1.2.3", false, 6103},
      {"1e5x", false, 6103},
      {"inf", false, 6103},
      {"nan", false, 6103},
      {"0x10", false, 6103},
      {"16#FF", false, 6103},
      {"1\x1a"
       "2",
       false, 6103},
      {"1." + std::string(99, '0'), false, 6103},  // 101 characters
      {std::string(100000, '1'), false, 6103},
      {"3.4028235e38", false, 6104},  // above FLT_MAX as a double
      {"-3.4028235e38", false, 6104},
      {"1e39", false, 6104},
      {"1e99999", false, 6104},
      {"0*5", false, 6502},
      {"-1*5", false, 6502},
      {"2*3*4", false, 6503},
      {"2**5", false, 6503},
      {"0**5", false, 6502},  // the count is checked before what follows it
      {"*5", false, 6101},    // no count: not an integer
      {"2*(1", false, 6504},
      {"'1.0'", false, 6504},
      {"5,'a'", false, 6504},
      {"2*'a'", false, 6504},
      {"(1.0,2.0)", false, 6504},
      {"", true, 6501},
      {"\n \n\t\n", false, 6501},
      {"\x1a", true, 6501},
  };
  for (const Case& c : cases) {
    expect_read_error(
        [&] {
          Deck d(c.text);
          std::int32_t i = 0;
          float r = 0, r2 = 0;
          if (c.integer) d.reader.read({&i});
          else d.reader.read({&r, &r2});
        },
        c.number, testing::PrintToString(c.text));
  }
}

TEST(FreeFormat, EndOfDeck) {
  {
    // With the end branch the read reports the end; without it, 6501.
    Deck d("1 2");
    float a = 0, b = 0, c = 0;
    EXPECT_FALSE(d.reader.read({&a, &b, &c}, true));
  }
  expect_read_error(
      [] {
        Deck d("1 2\n");
        float a = 0, b = 0, c = 0;
        d.reader.read({&a, &b, &c});
      },
      6501, "record cut short");
  expect_read_error(
      [] {
        Deck d("5\n\x1a\x1a");
        std::int32_t a = 0;
        d.reader.read({&a});
        d.reader.read({&a});
      },
      6501, "0x1A at the end after a complete read");
  // A malformed value is its error even with the end branch.
  expect_read_error(
      [] {
        Deck d("1 x");
        float a = 0, b = 0, c = 0;
        d.reader.read({&a, &b, &c}, true);
      },
      6103, "malformed value with end branch");
}

// The operating system's read error, after `good` bytes of deck.
class FailingSource final : public ByteSource {
 public:
  explicit FailingSource(std::string good = "") : good_(std::move(good)) {}
  long read(char* buf, std::size_t n) override {
    if (!good_.empty() && n > 0) {
      const std::size_t k = std::min(n, good_.size());
      good_.copy(buf, k);
      good_.erase(0, k);
      return static_cast<long>(k);
    }
    errno = EIO;
    return -1;
  }

 private:
  std::string good_;
};

TEST(FreeFormat, ReadErrorOfTheSystem) {
  for (const char* good : {"", "1 2"}) {
    expect_read_error(
        [&] {
          FailingSource src(good);
          FreeFormatReader r(src, kName);
          float a = 0, b = 0, c = 0;
          r.read({&a, &b, &c}, true);  // not taken for the end of the deck
        },
        6500, std::string("read returns -1 after ") + testing::PrintToString(good));
  }
}

// Each case marks the bytes of the second read with [ and ]; the span is
// checked whole and fed a byte at a time, and behind 100 KB of blank lines
// so that it lies beyond the first buffer's worth of the deck.
TEST(FreeFormat, SpanOfTheLastRead) {
  const char* const cases[] = {
      "1\n[0.1 3.0 61.8 30.0 2.0] NUGGET SILL\n16 30.9\n",
      "1\r\n\r\n  [0.1 3.0\r\n61.8\r\n30.0 2.0]\r\n16 30.9\r\n",
      "1\n[1.0 2.0 3.0 /] rest\n16\n",
      "1\n[/]\n16\n",
      "1\n[,,3.0 4.0,,] 7\n16\n",
      "1\n[5*0.5]\n16\n",
      "1\n\t[0.1,3.0,61.8,30.0,2.0],9\n16",
      "1 99\n[1 2 3 4\n5]\r junk\n16",
  };
  for (const char* marked : cases) {
    for (const bool far : {false, true}) {
      for (const bool trickle : {false, true}) {
        std::string text(marked);
        if (far) text.insert(text.find('\n') + 1, std::string(100000, '\n'));
        const std::size_t begin = text.find('[');
        text.erase(begin, 1);
        const std::size_t end = text.find(']');
        text.erase(end, 1);
        SCOPED_TRACE(testing::PrintToString(std::string(marked)) + (far ? " far" : "") +
                     (trickle ? " byte by byte" : ""));
        StringSource whole(text);
        TrickleSource bytes(text);
        FreeFormatReader reader(trickle ? static_cast<ByteSource&>(bytes) : whole, kName);
        std::int32_t iopt = 0;
        float v[5] = {};
        reader.read({&iopt});
        reader.read({&v[0], &v[1], &v[2], &v[3], &v[4]});
        EXPECT_EQ(reader.last_read_span().begin, begin);
        EXPECT_EQ(reader.last_read_span().end, end);
        std::int32_t next = 0;
        reader.read({&next});  // the span does not disturb what follows
        EXPECT_EQ(next, 16);
      }
    }
  }
}

}  // namespace
}  // namespace dk
