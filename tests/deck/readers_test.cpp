/*
 * Feeds short decks, held as strings, to read_parameters and read_data, then checks the records
 * they fill or the number of the READ error that stops them. The parameter tests cover the three
 * records before the grid and the NCLOSE and NMIN worked out from them. The data tests cover how
 * lines become records, how the count and maxima follow, and what counts as the end of the data.
 * Cases build their own reader and records, so nothing carries over between them. Floats are
 * compared exactly, since the expected values are exact in float.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"
#include "deck/readers.h"
#include "support/deck_text.h"

namespace dk {
namespace {

using Deck = test::DeckText;
using test::expect_read_error;

// NMIN is ISTAT squared plus 2. NCLOSE is first cut to 30 and then, if it is not above NMIN, set
// to NMIN + 1, so the raise can take it past the cap.
TEST(ParameterReader, NcloseCapAndNmin) {
  // NMIN for ISTAT 46341 in wrapping 32-bit arithmetic: 46341^2 = 2147488281
  // is above INT32_MAX, so it wraps to 2147488281 - 2^32.
  constexpr std::int64_t kWrapped = 46341LL * 46341LL - (1LL << 32) + 2;
  static_assert(kWrapped == -2147479013LL);
  struct Case {
    const char* nclose;
    const char* istat;
    std::int32_t want_nclose, want_nmin;
  };
  // NCLOSE 50 with ISTAT 1 is cut to 30 and stays there, as NMIN is 3. NCLOSE 3 with ISTAT 1 only
  // equals NMIN, which is not enough, so it becomes 4. The sign of ISTAT is lost in the square: 6
  // and -6 both give NMIN 38 and NCLOSE 39.
  const Case cases[] = {
      {"50", "1", 30, 3},
      {"31", "0", 30, 2},
      {"3", "1", 4, 3},
      {"0", "0", 3, 2},
      {"-5", "1", 4, 3},
      {"10", "6", 39, 38},  // raised above the cap of 30
      {"10", "-6", 39, 38},
      {"30", "4", 30, 18},
      {"10", "65536", 10, 2},  // 65536^2 wraps to 0
      {"10", "46341", 10, static_cast<std::int32_t>(kWrapped)},
      // Below even the wrapped NMIN: raised to NMIN + 1.
      {"-2147483648", "46341", static_cast<std::int32_t>(kWrapped + 1),
       static_cast<std::int32_t>(kWrapped)},
      {"10", "46340", 2147395603, 2147395602},  // 46340^2 = 2147395600
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nclose) + " / " + c.istat);
    Deck d(std::string("1.0 2.0 3.0 45.0 0.5\n") + c.nclose + " 100.0\n" + c.istat + "\n");
    VariogramRecord vg;
    SearchParams sp;
    read_parameters(d.reader, vg, sp);
    EXPECT_EQ(sp.NCLOSE, c.want_nclose);
    EXPECT_EQ(sp.NMIN, c.want_nmin);
    EXPECT_EQ(sp.RADIUS, 100.0f);
    EXPECT_EQ(vg.NUGGET, 1.0f);
    EXPECT_EQ(vg.SILL, 2.0f);
    EXPECT_EQ(vg.RANGE, 3.0f);
    EXPECT_EQ(vg.ANGLE, 45.0f);
    EXPECT_EQ(vg.RATIO, 0.5f);
  }
}

// The slash ends the variogram record early, so ANGLE and RATIO keep what the caller put there.
// The spare 9 9 and 7 are dropped with their lines; if they were not, ISTAT would read 9 instead
// of 2.
TEST(ParameterReader, SlashKeepsAngleAndRatio) {
  Deck d("1.0 2.0 3.0 /\n10 50.0 9 9\n2 7\n");
  VariogramRecord vg;
  vg.ANGLE = 30.0f;
  vg.RATIO = 0.25f;
  SearchParams sp;
  read_parameters(d.reader, vg, sp);
  EXPECT_EQ(vg.RANGE, 3.0f);
  EXPECT_EQ(vg.ANGLE, 30.0f);
  EXPECT_EQ(vg.RATIO, 0.25f);
  EXPECT_EQ(sp.NCLOSE, 10);
  EXPECT_EQ(sp.RADIUS, 50.0f);
  EXPECT_EQ(sp.ISTAT, 2);
  EXPECT_EQ(sp.NMIN, 6);
}

TEST(ParameterReader, Failures) {
  struct Case {
    const char* deck;
    int number;
  };
  const Case cases[] = {
      {"1 2 3 4 5\n10.0 100\n1\n", 6101},                     // NCLOSE with a decimal point
      {"1 2 3 4 5\n10 100\n1.0\n", 6101}, {"1 2 3\n", 6501},  // variogram record cut short
      {"1 2 3 4 5 10 100 1\n", 6501},                         // each read takes a fresh line
      {"1 2 3 4 5\n10\n", 6501},          {"1 2 3 4 5\n10 100\n", 6501},
  };
  for (const Case& c : cases) {
    // The deck is built inside the callable, so each case fails on a fresh reader; the deck text
    // is passed along as the label.
    expect_read_error(
        [&] {
          Deck d(c.deck);
          VariogramRecord vg;
          SearchParams sp;
          read_parameters(d.reader, vg, sp);
        },
        c.number, c.deck);
  }
}

using Record = std::array<float, 3>;  // VALUE, Y, X

TEST(DataReader, Records) {
  struct Case {
    const char* deck;
    std::vector<Record> want;
  };
  // A record short of values goes on into the next line, and what is left of its last line is
  // dropped: "1 2", "3", "4 5 6" gives two records. A null value keeps what the holder has from
  // the record before, so "5.0,,7.0" after "1 2 3" takes Y = 2.
  const Case cases[] = {
      {"1 2 3 4\n5 6 7\n", {{1, 2, 3}, {5, 6, 7}}},
      {"1 2 3 4 5 6\n", {{1, 2, 3}}},
      {"1 2\n3\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
      {"1 2 3\n4 5\n", {{1, 2, 3}}},  // last record cut short: dropped
      {"1 2 3\n4\n", {{1, 2, 3}}},
      {"1 2 3", {{1, 2, 3}}},       // no line end after the last record
      {"5.0,,7.0\n", {{5, 0, 7}}},  // holder starts at 0
      {"1 2 3\n5.0,,7.0\n", {{1, 2, 3}, {5, 2, 7}}},
      {"1 2 3\n3*0.0\n", {{1, 2, 3}, {0, 0, 0}}},
      {"\n\n1 2 3\n\n \n4 5 6\n\n", {{1, 2, 3}, {4, 5, 6}}},
      {"", {}},
      {"\n\n", {}},
      {"1 2 3\n\x1a", {{1, 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.deck)));
    Deck d(c.deck);
    DataRecordHolder holder;
    DataSet data;
    DataMaxima extent;
    read_data(d.reader, holder, data, extent);
    // Must stop the test on a mismatch, because the loop below indexes want by NDATA. The
    // accessors count from 1, the vector from 0.
    ASSERT_EQ(data.NDATA, static_cast<std::int32_t>(c.want.size()));
    for (std::int32_t i = 1; i <= data.NDATA; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(data.value(i), c.want[i - 1][0]);
      EXPECT_EQ(data.y(i), c.want[i - 1][1]);
      EXPECT_EQ(data.x(i), c.want[i - 1][2]);
    }
  }
}

TEST(DataReader, Maxima) {
  struct Case {
    const char* deck;
    float xmax, ymax;
  };
  // Both maxima start at -73057, so data wholly below that leave them unchanged. Records are
  // VALUE, Y, X: in the last case XMAX 8 comes from the third column and YMAX 5 from the second.
  const Case cases[] = {
      {"", -73057.0f, -73057.0f},
      {"1 -80000 -90000\n1 -75000 -73058\n", -73057.0f, -73057.0f},
      {"1 -80000 -90000\n1 5 -73056.5\n", -73056.5f, 5.0f},
      {"1 5 3\n1 2 8\n1 -1 -2\n", 8.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    Deck d(c.deck);
    DataRecordHolder holder;
    DataSet data;
    DataMaxima extent;
    read_data(d.reader, holder, data, extent);
    EXPECT_EQ(extent.XMAX, c.xmax);
    EXPECT_EQ(extent.YMAX, c.ymax);
  }
}

TEST(DataReader, TheDecksRecordsAreTheWholeBlock) {
  // Nothing of what the block held before stays: not in the data, not in
  // NDATA, not in the maxima.
  Deck d("7 8 -9\n");
  DataRecordHolder holder;
  DataSet data;
  // The old X and Y are larger than the deck's -9 and 8, so a maximum taken over leftovers would
  // come out as -1 or 20.
  data.NDATA = 2;
  data.VALUE = {1, 2};
  data.Y = {10, 20};
  data.X = {-1, -2};
  DataMaxima extent;
  read_data(d.reader, holder, data, extent);
  ASSERT_EQ(data.NDATA, 1);
  ASSERT_EQ(data.X.size(), 1u);
  EXPECT_EQ(data.value(1), 7.0f);
  EXPECT_EQ(data.y(1), 8.0f);
  EXPECT_EQ(data.x(1), -9.0f);
  EXPECT_EQ(extent.XMAX, -9.0f);
  EXPECT_EQ(extent.YMAX, 8.0f);
}

// Running out of deck ends the data quietly, even in mid-record, but a value that cannot be read
// must raise 6103, also in the last line without a line end.
TEST(DataReader, MalformedValueIsNotTheEnd) {
  for (const char* deck : {"1 2 3\n1 2.0.0 3\n", "1 2 3\nabc\n", "1 2 3\n4 5 6x"}) {
    expect_read_error(
        [&] {
          Deck d(deck);
          DataRecordHolder holder;
          DataSet data;
          DataMaxima extent;
          read_data(d.reader, holder, data, extent);
        },
        6103, deck);
  }
}

}  // namespace
}  // namespace dk
