// The columns a kriging matrix takes over from the previous one: the vector
// form against the element-by-element one on every SIMD target, for lists
// of every length with new neighbours anywhere, and nothing written outside
// the kept columns' rows 1..n.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "kriging/kept_columns.h"
#include "kriging/solve.h"
#include "model/search.h"
#include "model/simd_targets.h"

namespace dk {
namespace {

TEST(KeptColumns, SameAsElementByElement) {
  for_each_simd_target([](std::int64_t) {
    std::mt19937 rng(29);
    std::vector<float> previous(kLd * kMaxUnknowns);
    for (auto& v : previous)
      v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x7f7fffffu);
    // Up to a whole system's unknowns: KSYS takes the conditions' rows and
    // columns over this way too.
    for (std::int32_t n = 1; n <= kMaxUnknowns; ++n) {
      for (int trial = 0; trial < 20; ++trial) {
        // A permutation of previous positions, some of them new (0): of
        // any of a largest system's, or (odd trials) of the first n only, as
        // from a previous list of the same length, whose rows fit fewer
        // vectors.
        std::vector<std::int8_t> positions(kMaxUnknowns);
        std::iota(positions.begin(), positions.end(), std::int8_t{1});
        std::shuffle(positions.begin(), positions.begin() + (trial % 2 ? n : kMaxUnknowns), rng);
        std::int8_t from[kListSlots + 1] = {};
        const unsigned fresh_one_in = 1 + trial % 5;
        for (std::int32_t l = 1; l <= n; ++l)
          from[l] = rng() % fresh_one_in == 0 && trial > 0 ? 0 : positions[l - 1];
        const float sentinel = -7.25f;
        std::vector<float> fast(kLd * kMaxUnknowns, sentinel), each(fast);
        copy_kept_columns(previous.data(), from, n, fast.data());
        copy_kept_columns_reference(previous.data(), from, n, each.data());
        for (std::int32_t k = 1; k <= kMaxUnknowns; ++k)
          for (std::int32_t l = 1; l <= kLd; ++l) {
            const std::size_t at = static_cast<std::size_t>(kLd * (k - 1) + (l - 1));
            const bool kept = k <= n && l <= n && from[k] != 0;
            if (kept && from[l] != 0) {
              ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[at]),
                        std::bit_cast<std::uint32_t>(previous[kLd * (from[k] - 1) + (from[l] - 1)]))
                  << "n " << n << " k " << k << " l " << l;
              ASSERT_EQ(std::bit_cast<std::uint32_t>(each[at]),
                        std::bit_cast<std::uint32_t>(fast[at]));
            } else if (!kept) {
              ASSERT_EQ(fast[at], sentinel)
                  << "written outside: n " << n << " k " << k << " l " << l;
              ASSERT_EQ(each[at], sentinel);
            }
          }
      }
    }
  });
}

}  // namespace
}  // namespace dk
