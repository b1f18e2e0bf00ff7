// The quotient of two floats by the float division against the extended form:
// the same float and the same failure, for operands of every scale, ties
// and near-ties of the float rounding, the ends of the float range, zeros
// and values that are not finite.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/float_quotient.h"

namespace dk {
namespace {

std::optional<std::string> failure_of(auto f, float& out) {
  try {
    out = f();
  } catch (const RunFailure& e) {
    return e.report();
  }
  return std::nullopt;
}

TEST(FloatQuotient, SameAsExtended) {
  std::mt19937 rng(41);
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> special = {0.0f,          -0.0f, 1.0f,   3.0f, 1e-45f, 1.17549435e-38f,
                                3.4028235e38f, 2e38f, 1e-30f, inf,  -inf,   std::nanf(""),
                                101.3042f,     500.0f};
  std::int64_t compared = 0, failures = 0;
  for (int trial = 0; trial < 2000000; ++trial) {
    float v, m;
    if (trial < static_cast<int>(special.size() * special.size())) {
      v = special[trial % special.size()];
      m = special[trial / special.size()];
    } else if (trial % 3 == 0) {
      // Quotients near a tie of the float rounding: m odd and small, v a
      // multiple of m plus or minus a little.
      m = static_cast<float>(2 * (rng() % 1000) + 1);
      v = std::nextafter(m * static_cast<float>(rng() % (1u << 24)) + m / 2,
                         rng() % 2 ? inf : -inf);
    } else {
      // Any bits: every scale, subnormals and the top of the range.
      v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      m = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    }
    float fast = 0, ext = 0;
    const auto fast_failure = failure_of([&] { return float_quotient(v, m); }, fast);
    const auto ext_failure = failure_of([&] { return store(divide(v, m)); }, ext);
    ASSERT_EQ(fast_failure, ext_failure) << v << " / " << m;
    if (ext_failure) {
      ++failures;
      continue;
    }
    ++compared;
    // A NaN prints as NaN whatever its sign and payload, which the compiler
    // may take from either operand (it may narrow the extended division).
    if (std::isnan(ext)) {
      ASSERT_TRUE(std::isnan(fast)) << v << " / " << m;
      continue;
    }
    ASSERT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(ext))
        << v << " / " << m;
  }
  EXPECT_GT(compared, 1000000);
  EXPECT_GT(failures, 1000);
}

}  // namespace
}  // namespace dk
