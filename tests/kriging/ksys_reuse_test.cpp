// A kriging system kept from point to point (which takes covariances over
// from the previous matrix) against a fresh one with the reference
// arithmetic: the same matrix, right-hand side and solution, bit for bit,
// while the data, the variogram block, the extent and the lists change
// under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>

#include "base/failure.h"
#include "kriging/ksys.h"
#include "model/search.h"

namespace dk {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The first N rows and columns of both matrices and right-hand sides, bit
// for bit.
::testing::AssertionResult same_systems(const KrigingSystem& kept, const KrigingSystem& fresh,
                                        std::int32_t N) {
  for (std::int32_t j = 0; j < N; ++j) {
    for (std::int32_t i = 0; i < N; ++i)
      if (bits(kept.A()[i + kLd * j]) != bits(fresh.A()[i + kLd * j]))
        return ::testing::AssertionFailure() << "A(" << i + 1 << ", " << j + 1 << ")";
    if (bits(kept.rhs[j]) != bits(fresh.rhs[j]))
      return ::testing::AssertionFailure() << "rhs(" << j + 1 << ")";
  }
  return ::testing::AssertionSuccess();
}

DataSet scattered(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 60.0f);
  DataSet d;
  for (int i = 0; i < n; ++i) {
    float x = u(rng), y = u(rng);
    if (i % 9 == 4) x = d.X[i - 1], y = d.Y[i - 1];  // a twin of the datum before
    d.X.push_back(x);
    d.Y.push_back(y);
    d.VALUE.push_back(10 + x / 7 - y / 11);
  }
  d.NDATA = n;
  return d;
}

Variogram model(float range, float degrees, float ratio) {
  return angle_setup(VariogramRecord{0.2f, 2.0f, range, degrees, ratio});
}

void kept_system_against_fresh_reference(std::int32_t istat);

// Every drift order: none, linear, quadratic, cubic, and one that builds no
// conditions at all.
TEST(KsysReuse, KeptSystemBuildsWhatAFreshReferenceBuilds) {
  for (const std::int32_t istat : {1, 0, 2, 3, 4}) {
    SCOPED_TRACE(istat);
    kept_system_against_fresh_reference(istat);
  }
}

void kept_system_against_fresh_reference(std::int32_t istat) {
  DataSet data = scattered(400, 3);
  const Variogram models[] = {model(25, 30, 2), model(25, 30, 2.5f), model(9, 0, 1)};
  const Extent extent_a{60, 60}, extent_b{70, 65};
  const SearchParams sp{16, istat, 3, 12};
  KrigingSystem kept;
  KrigingSolution kept_sol;
  int points = 0;
  std::int32_t last_nearest = 0;
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 40; ++col) {
      // The variogram block changes in the middle of rows 8, 12 and 20 (to
      // the same lists under another block), the extent in the middle of
      // row 6; in the middle of row 4 a call fails in the drift terms; in
      // the middle of row 16 the previous point's nearest datum keeps its
      // index but moves a little.
      const int stretch = row * 40 + col;
      const Variogram& vg = models[stretch < 8 * 40 + 20    ? 0
                                   : stretch < 12 * 40 + 20 ? 1
                                   : stretch < 20 * 40 + 20 ? 0
                                                            : 2];
      if (stretch == 16 * 40 + 20) {
        data.X[last_nearest - 1] += 0.01f;
        data.Y[last_nearest - 1] -= 0.02f;
      }
      const Point target{10 + col * 0.35f, 10 + row * 1.5f};
      // Every fifth point takes fewer neighbours: the system shrinks and
      // grows again.
      SearchParams here = sp;
      if (col % 5 == 4) here.NCLOSE = 11;
      NeighbourList list;
      search(data, vg, here, target, kNoExclusion, list);
      if (list.NFOUND <= sp.NMIN) continue;
      last_nearest = list.CINDX[1];
      KrigingSystem fresh;
      fresh.reference = true;
      KrigingSolution fresh_sol;
      const bool drift_terms = istat >= 1 && istat <= 3;
      if (drift_terms && stretch == 4 * 40 + 20) {  // a failure after the covariances are built
        const Extent zero{0, 60};
        EXPECT_THROW(KSYS(kept, data, vg, zero, list, target, sp.ISTAT, kept_sol), RunFailure);
      }
      const Extent& extent = stretch < 6 * 40 + 20 ? extent_a : extent_b;
      if (stretch == 10 * 40 + 20) {
        // A call that fails inside the neighbour block: the list's first
        // neighbour, then two data so far apart that their difference
        // overflows. The previous matrix must stay the one kept, here that
        // of the list in reverse order (so that the one before it, still in
        // storage, is of no use at the positions kept).
        NeighbourList reversed = list;
        std::reverse(reversed.CINDX.begin() + 1, reversed.CINDX.begin() + list.NFOUND + 1);
        KSYS(kept, data, vg, extent, reversed, target, sp.ISTAT, kept_sol);
        DataSet far = data;
        for (const float x : {2e38f, -2e38f}) {
          far.X.push_back(x);
          far.Y.push_back(30);
          far.VALUE.push_back(1);
        }
        far.NDATA = data.NDATA + 2;
        NeighbourList failing = list;
        failing.CINDX[2] = data.NDATA + 1;
        failing.CINDX[3] = data.NDATA + 2;
        EXPECT_THROW(KSYS(kept, far, vg, extent, failing, target, sp.ISTAT, kept_sol), RunFailure);
      }
      const bool a = KSYS(kept, data, vg, extent, list, target, sp.ISTAT, kept_sol);
      const bool b = KSYS(fresh, data, vg, extent, list, target, sp.ISTAT, fresh_sol);
      ASSERT_EQ(a, b) << "row " << row << ", column " << col;
      const std::int32_t N = list.NFOUND + fresh_sol.NDRIFT;
      ASSERT_TRUE(same_systems(kept, fresh, N)) << "row " << row << ", column " << col;
      if (b) {
        for (std::int32_t j = 0; j < N; ++j)
          ASSERT_EQ(bits(kept_sol.W[j]), bits(fresh_sol.W[j])) << "row " << row;
      }
      ++points;
    }
  }
  EXPECT_GT(points, 800);
}

// More data than the kept drift terms have entries: data whose indices
// share an entry, at other points, in the same lists and in turn, each with
// its own terms (and a datum that moves in between, with its new ones).
TEST(KsysReuse, DataSharingAKeptDriftEntryKeepTheirOwnTerms) {
  const std::int32_t entries = static_cast<std::int32_t>(DatumDriftTerms::kEntries);
  DataSet data = scattered(2 * entries + 40, 5);
  const Variogram vg = model(25, 30, 2);
  const Extent extent{60, 60};
  KrigingSystem kept;
  KrigingSolution kept_sol;
  for (const std::int32_t istat : {1, 2, 3}) {
    for (int call = 0; call < 12; ++call) {
      if (call == 7) data.X[entries + 2] += 0.5f;  // datum entries + 3 moves
      NeighbourList list;
      list.NFOUND = 14;
      // Data 1.., entries + 1.. and 2 entries + 1.., shifted a little per call.
      for (std::int32_t k = 1; k <= list.NFOUND; ++k)
        list.CINDX[k] = (k - 1) % 3 * entries + (k - 1) / 3 + 1 + call % 4;
      if (call % 2) std::reverse(list.CINDX.begin() + 1, list.CINDX.begin() + list.NFOUND + 1);
      const Point target{20 + call * 0.7f, 30 - call * 0.3f};
      KrigingSystem fresh;
      fresh.reference = true;
      KrigingSolution fresh_sol;
      const bool a = KSYS(kept, data, vg, extent, list, target, istat, kept_sol);
      const bool b = KSYS(fresh, data, vg, extent, list, target, istat, fresh_sol);
      ASSERT_EQ(a, b);
      ASSERT_TRUE(same_systems(kept, fresh, list.NFOUND + fresh_sol.NDRIFT))
          << "ISTAT " << istat << ", call " << call;
    }
  }
}

}  // namespace
}  // namespace dk
