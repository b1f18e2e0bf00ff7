#include "exporter/grid_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "base/failure.h"
#include "deck/free_format.h"
#include "exporter/export_runs.h"
#include "report/fields.h"

namespace dk::exporter {
namespace {

using testing::same_float;

std::string grid_text(float v) {
  char buf[kGridFloatMax];
  return std::string(buf, put_grid_float(buf, v));
}

// Every text GRID.OUT can hold reads back as the deck reader reads it: the
// fast path and the reader agree bit for bit.
TEST(GridNumber, ReadsEveryGridTextAsTheDeckReaderDoes) {
  std::mt19937 rng(20261223);
  auto check = [](float v) {
    const std::string text = grid_text(v);
    const std::string field = std::string(16 - text.size(), ' ') + text;
    float got = 0;
    ASSERT_TRUE(parse_grid_float(field, got)) << text;
    EXPECT_TRUE(same_float(got, parse_real(text, "GRID.OUT"))) << text;
  };
  for (int i = 0; i < 2000000; ++i) {
    std::uint32_t bits = rng();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) check(v);
  }
  for (float v : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 9999999.0f, 10000000.0f, 99999.9921875f, FLT_MAX,
                  -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 1e-38f, 1e-45f, 0.1f, 123.456f})
    check(v);
  for (int e = -45; e <= 38; ++e) check(std::pow(10.0f, static_cast<float>(e)));
}

// The one GRID.OUT text where rounding the decimal to double and then to
// float (the deck reader) differs from rounding it to float at once
// (strtof): the reader's value is the one a run would read.
TEST(GridNumber, FollowsTheReaderWhereStrtofDiffers) {
  float got = 0;
  ASSERT_TRUE(parse_grid_float("    7.038531E-26", got));
  EXPECT_TRUE(same_float(got, static_cast<float>(std::strtod("7.038531E-26", nullptr))));
  EXPECT_FALSE(same_float(got, std::strtof("7.038531E-26", nullptr)));
}

// A number no float holds is not a malformed one; one too small for a float
// reads as the deck reader reads it.
TEST(GridNumber, TellsANumberBeyondTheFloatRange) {
  struct Case {
    const char* field;
    NumberFault fault;
    float value;
  };
  const Case cases[] = {
      {"          1E+999", NumberFault::beyond_float_range, 0},
      {"         -1E+999", NumberFault::beyond_float_range, 0},
      {"    3.402824E+38", NumberFault::beyond_float_range, 0},
      {"    3.402823E+38", NumberFault::none, 3.402823e38f},
      {"         1E-999", NumberFault::none, 0.0f},
      {"        -1E-999", NumberFault::none, -0.0f},
      {"         1E+99x", NumberFault::malformed, 0},
  };
  for (const Case& c : cases) {
    float got = 0;
    EXPECT_EQ(read_grid_float(c.field, got), c.fault) << c.field;
    if (c.fault == NumberFault::none) {
      EXPECT_TRUE(same_float(got, c.value)) << c.field;
    }
  }
}

TEST(GridNumber, RefusesWhatIsNotANumberField) {
  float f = 0;
  for (const char* bad : {"", "      ", "  1.0x", "  1.0E", " -", " .", " 1 2", "  inf", "  nan",
                          " 0x1p3", "  4.0E+39", "  1,5"})
    EXPECT_FALSE(parse_grid_float(bad, f)) << "'" << bad << "'";
  std::int32_t n = 0;
  for (const char* bad : {"", "   ", " 1.0", " 2147483648", " -2147483649", " 1-", " +"})
    EXPECT_FALSE(parse_grid_int(bad, n)) << "'" << bad << "'";
  ASSERT_TRUE(parse_grid_int(" -2147483648", n));
  EXPECT_EQ(n, INT32_MIN);
}

}  // namespace
}  // namespace dk::exporter
