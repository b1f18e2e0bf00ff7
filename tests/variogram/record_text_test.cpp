#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <random>

#include "deck/free_format.h"
#include "variogram/report.h"

namespace dk::variogram {
namespace {

// Every number of the record is plain decimal, at most the reader's 100
// characters, and reads back as the same float through the deck's reader.
TEST(RecordText, DeckNumbersReadBackExactly) {
  std::vector<float> values = {0.0f,        0.1f,    1.0f,      61.8f,   2.8102593f,
                               0.5f,        1e-30f,  FLT_MAX,   FLT_MIN, std::nextafter(0.0f, 1.0f),
                               16777217.0f, 3.4e10f, 179.99998f};
  std::mt19937 gen(5);
  while (values.size() < 20000) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(gen()) & 0x7fffffffu);
    if (std::isfinite(f)) values.push_back(f);
  }
  for (const float f : values) {
    const std::string text = deck_number(f);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find_first_not_of("0123456789."), std::string::npos);
    EXPECT_LE(text.size(), 100u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(parse_real(text, "record")),
              std::bit_cast<std::uint32_t>(f));
  }
  EXPECT_EQ(deck_number(0.1f), "0.1");
  EXPECT_EQ(deck_number(61.8f), "61.8");
  EXPECT_EQ(deck_number(3.0f), "3");
  EXPECT_EQ(record_line({0.1, 3.0, 61.8, 30.0, 2.0}), "0.1 3 61.8 30 2\n");
}

}  // namespace
}  // namespace dk::variogram
