/*
 * Checks kriging systems and estimates on small data sets whose answers are known in closed form,
 * then on one system whose bit patterns are pinned. Data, variogram and neighbour list go into
 * KSYS, which fills the matrix held by the system and the right-hand side and weights held by the
 * solution; estimate then combines those weights with the data values. Neighbour slots and datum
 * numbers count from 1 while weights and right-hand sides count from 0, so slot k goes with W[k -
 * 1]. The last part rebuilds the whole calculation in plain loops, rounding to float at chosen
 * points, because exact bits depend on where each rounding happens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/failure.h"
#include "kriging/ksys.h"
#include "support/bits.h"
#include "support/failures.h"
#include "support/models.h"

namespace dk {
namespace {

using test::bits;
using test::data_of;
using test::Datum;
using test::model;

// Every datum as a neighbour, in data order.
NeighbourList all_of(const DataSet& d) {
  NeighbourList l;
  l.NFOUND = d.NDATA;
  // Slot 0 is left alone: slots and datum numbers both start at 1. Slot k names datum k, so the
  // tests can pair W[k - 1] directly with datum k.
  for (std::int32_t k = 1; k <= d.NDATA; ++k) l.CINDX[k] = k;
  return l;
}

// Target (0, 0) with neighbours 5 away on the axes; NUGGET 0, SILL 1,
// RANGE 10. Covariances: 0.3125 to the target, 1 - gamma(5 sqrt 2) between
// adjacent neighbours and 0 between opposite ones.
const std::vector<Datum> kCross{{5, 0, 1}, {0, 5, 2}, {-5, 0, 3}, {0, -5, 4}};

// Sixteen scattered points for the drift orders up to 3.
const std::vector<Datum> kScatter{
    {-3.8f, -3.1f, 1}, {-1.2f, -3.6f, 2}, {1.4f, -3.3f, 3}, {4.2f, -2.7f, 4},
    {-3.5f, -0.9f, 5}, {-0.8f, -1.4f, 6}, {1.9f, -0.6f, 7}, {3.7f, -1.1f, 8},
    {-4.0f, 1.2f, 9},  {-1.6f, 0.7f, 10}, {0.9f, 1.6f, 11}, {3.3f, 0.8f, 12},
    {-2.9f, 3.5f, 13}, {-0.4f, 3.9f, 14}, {2.2f, 3.1f, 15}, {4.1f, 3.6f, 16}};

double gamma_sph(double h, double nugget, double sill, double range) {
  if (h >= range) return sill;
  const double r = h / range;
  return nugget + (sill - nugget) * (1.5 * r - 0.5 * r * r * r);
}

TEST(Ksys, FourNeighboursWithAndWithoutLinearDrift) {
  const DataSet d = data_of(kCross);
  const Variogram vg = model(0, 1, 10);
  const NeighbourList list = all_of(d);
  const Extent ext{5, 5};
  // r is 0.70711, so gamma is 1.06066 - 0.17678 = 0.88388 and the covariance is 0.11612.
  const double c_adj = 1 - gamma_sph(5 * std::sqrt(2.0), 0, 1, 10);
  ASSERT_NEAR(c_adj, 0.116117, 1e-6);

  for (std::int32_t istat : {0, 1}) {
    KrigingSystem sys;
    // A larger system first in the same storage: none of it may leak in.
    {
      // Sixteen neighbours and ten cubic drift conditions make 26 unknowns, against the 5 or 7 of
      // the system that follows, so leftovers would lie both inside and outside the part used
      // next.
      const DataSet big = data_of(kScatter);
      KrigingSolution s;
      ASSERT_TRUE(KSYS(sys, big, model(0.2f, 1.5f, 6), Extent{4.2f, 3.9f}, all_of(big),
                       {0.5f, 0.5f}, 3, s));
    }
    KrigingSolution sol;
    ASSERT_TRUE(KSYS(sys, d, vg, ext, list, {0, 0}, istat, sol)) << istat;
    // Order 0 still has one condition, that the weights sum to 1; order 1 adds one for x and one
    // for y.
    ASSERT_EQ(sol.NDRIFT, istat == 0 ? 1 : 3);
    for (int k = 0; k < 4; ++k) {
      // 0.3125 is exact in binary, so this can ask for equality. The weights come from a solve and
      // need a tolerance; by symmetry they are equal, and as they sum to 1 they are 0.25.
      EXPECT_EQ(sol.RHS[k], 0.3125f);
      EXPECT_NEAR(sol.W[k], 0.25, 1e-6) << "ISTAT " << istat << ", weight " << k + 1;
    }
    EXPECT_NEAR(sys.A()[0 + kLd * 1], c_adj, 1e-7);  // (1, 2): adjacent
    EXPECT_EQ(sys.A()[0 + kLd * 2], 0.0f);           // (1, 3): opposite
    EXPECT_EQ(sol.RHS[4], 1.0f);
    // A neighbour's equation reads 0.25 (1 + 2 c_adj + 0) + W[4] = 0.3125, with 1 from itself,
    // c_adj from two adjacent neighbours and 0 from the opposite one. That leaves 0.3125 -
    // 0.308058 = 0.004442 for the multiplier.
    EXPECT_NEAR(sol.W[4], 0.3125 - 0.25 * (1 + 2 * c_adj), 1e-6);
    EXPECT_NEAR(sol.W[4], 0.004442, 1e-6);
    if (istat == 1) {
      // The target sits at the origin, so its scaled x and y are 0, and the symmetric cross meets
      // both conditions without help from their multipliers.
      EXPECT_EQ(sol.RHS[5], 0.0f);
      EXPECT_EQ(sol.RHS[6], 0.0f);
      EXPECT_NEAR(sol.W[5], 0.0, 1e-6);
      EXPECT_NEAR(sol.W[6], 0.0, 1e-6);
    }
    const Estimate e = estimate(sol, list, d, vg);
    EXPECT_NEAR(e.ESTIMATE, 2.5, 1e-6);
    // Sill less weights times right-hand sides, multiplier included: 1 - 4 * 0.25 * 0.3125 -
    // 0.004442 = 0.683058.
    EXPECT_NEAR(e.variance, 0.683058, 1e-6);

    // Bit for bit as in a fresh system.
    KrigingSystem fresh_sys;
    KrigingSolution fresh;
    ASSERT_TRUE(KSYS(fresh_sys, d, vg, ext, list, {0, 0}, istat, fresh));
    for (int k = 0; k < 4 + sol.NDRIFT; ++k) EXPECT_EQ(bits(sol.W[k]), bits(fresh.W[k]));
  }
}

// The drift terms, written independently of the program.
using Term = std::function<double(double, double)>;
// The order matters: term m is compared with RHS[16 + m], so it must match the order of the
// conditions after the neighbours. Orders 1, 2 and 3 use the first 3, 6 and 10 terms.
const Term kTerms[] = {
    [](double, double) { return 1.0; },           [](double x, double) { return x; },
    [](double, double y) { return y; },           [](double x, double) { return x * x; },
    [](double x, double y) { return x * y; },     [](double, double y) { return y * y; },
    [](double x, double) { return x * x * x; },   [](double x, double y) { return x * x * y; },
    [](double x, double y) { return x * y * y; }, [](double, double y) { return y * y * y; },
};

TEST(Ksys, WeightsReproduceTheTargetsDriftTerms) {
  const DataSet d = data_of(kScatter);
  const Variogram vg = model(0.2f, 1.5f, 6, 1.5f, 20);
  const NeighbourList list = all_of(d);
  const Extent ext{4.2f, 3.9f};
  const Point target{0.7f, -1.3f};
  for (std::int32_t istat : {1, 2, 3}) {
    KrigingSystem sys;
    KrigingSolution sol;
    ASSERT_TRUE(KSYS(sys, d, vg, ext, list, target, istat, sol));
    const int ndrift = istat == 1 ? 3 : istat == 2 ? 6 : 10;
    ASSERT_EQ(sol.NDRIFT, ndrift);
    const double tx = target.x / 4.2, ty = target.y / 3.9;
    for (int m = 0; m < ndrift; ++m) {
      double sum = 0;
      // Each condition says that the weighted sum of a term over the neighbours equals that term
      // at the target. Coordinates are divided by the extent first, as in the system itself. The
      // sum carries the error of a float solve and gets 2e-5; the right-hand side is only rounded
      // and gets 1e-7.
      for (int k = 1; k <= 16; ++k) sum += sol.W[k - 1] * kTerms[m](d.x(k) / 4.2, d.y(k) / 3.9);
      const double want = kTerms[m](tx, ty);
      EXPECT_NEAR(sum, want, 2e-5) << "ISTAT " << istat << ", term " << m + 1;
      EXPECT_NEAR(sol.RHS[16 + m], want, 1e-7) << "ISTAT " << istat << ", term " << m + 1;
    }
  }
}

TEST(Ksys, OtherDriftOrdersSolveWithoutConditions) {
  const DataSet d = data_of(kCross);
  const Variogram vg = model(0, 1, 10);
  const NeighbourList list = all_of(d);
  // Simple kriging of the cross: w (1 + 2 c_adj) = 0.3125.
  const double c_adj = 1 - gamma_sph(5 * std::sqrt(2.0), 0, 1, 10);
  // Without a condition the weights need not sum to 1: w is 0.3125 / 1.232234 = 0.2536, and four
  // of them make 1.0144.
  const double w = 0.3125 / (1 + 2 * c_adj);
  for (std::int32_t istat : {4, -1}) {
    KrigingSystem sys;
    KrigingSolution sol;
    // Marker values: with four neighbours and no conditions, KSYS must leave the entries from
    // index 4 on as they were.
    sol.W.fill(-9);
    sol.RHS.fill(-9);
    ASSERT_TRUE(KSYS(sys, d, vg, Extent{5, 5}, list, {0, 0}, istat, sol));
    EXPECT_EQ(sol.NDRIFT, 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sol.W[k], w, 1e-6) << istat;
    EXPECT_EQ(sol.W[4], -9.0f);
    EXPECT_EQ(sol.RHS[4], -9.0f);
    EXPECT_NEAR(estimate(sol, list, d, vg).variance, 1 - 4 * w * 0.3125, 1e-6);
  }
}

// Every distance is at least 3 and the range is 1, so all covariances between distinct points are
// 0 and only the diagonal, the sill 2, remains. Each equation is then 2 w + mu = 0 with the
// weights summing to 1, giving w = 0.25 and mu = -0.5. The estimate is the plain mean 15 / 4 and
// the variance is 2 + 0.5 = 2.5.
TEST(Ksys, AllNeighboursBeyondRange) {
  const DataSet d = data_of({{3, 0, 1}, {0, 3, 2}, {-3, 0, 4}, {0, -3, 8}});
  const Variogram vg = model(0.5f, 2, 1);
  const NeighbourList list = all_of(d);
  KrigingSystem sys;
  KrigingSolution sol;
  ASSERT_TRUE(KSYS(sys, d, vg, Extent{3, 3}, list, {0, 0}, 0, sol));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(sol.RHS[k], 0.0f);
    EXPECT_FLOAT_EQ(sol.W[k], 0.25f);
  }
  const Estimate e = estimate(sol, list, d, vg);
  EXPECT_FLOAT_EQ(e.ESTIMATE, 3.75f);
  EXPECT_FLOAT_EQ(e.variance, 2.0f * (1 + 0.25f));
}

TEST(Ksys, ZeroXmaxWithLinearDriftFailsAtTheFirstNeighbour) {
  struct Case {
    float first_x;
    int number;
    const char* what;
    int status;
  };
  // Dividing x by an XMAX of 0 gives 2 / 0, a division by zero, or 0 / 0, an invalid operation,
  // and the two have different error numbers and exit statuses.
  const Case cases[] = {{2, 6103, "divide by 0", 131}, {0, 6101, "invalid", 129}};
  for (const Case& c : cases) {
    // Later neighbours have the other kind of x: the first one decides.
    const DataSet d =
        data_of({{c.first_x, 1, 1}, {c.first_x == 0 ? 2.0f : 0.0f, 2, 1}, {-1, 3, 1}, {1, -2, 1}});
    KrigingSystem sys;
    KrigingSolution sol;
    const auto f = test::failure_of([&] {
      KSYS(sys, d, model(0, 1, 10), Extent{0, 5}, all_of(d), {0.5f, 0.5f}, 1, sol);
    });
    // Stops here when nothing was thrown, since the lines below dereference the optional.
    ASSERT_TRUE(f) << "no failure for x = " << c.first_x;
    EXPECT_EQ(f->kind, RunFailure::Kind::Fp);
    EXPECT_EQ(f->number, c.number);
    EXPECT_EQ(f->report(), "\r\nrun-time error M" + std::to_string(c.number) +
                               ": MATH\r\n- floating-point error: " + c.what + "\r\n");
    EXPECT_EQ(f->exit_status(), c.status);
  }
}

TEST(Ksys, CoincidentNeighboursWithoutNuggetAreSingular) {
  const DataSet d = data_of({{1, 1, 1}, {1, 1, 2}, {3, 0, 3}, {0, 3, 4}});
  KrigingSystem sys;
  KrigingSolution sol;
  // With no nugget the covariance between the twins is the full sill, the same as the diagonal, so
  // their two rows are identical. KSYS reports this by returning false, not by throwing. With a
  // nugget of 0.1 the covariance between them drops to 0.9 beside 1 on the diagonal.
  EXPECT_FALSE(KSYS(sys, d, model(0, 1, 10), Extent{3, 3}, all_of(d), {2, 2}, 0, sol));
  // A nugget separates the two equations.
  EXPECT_TRUE(KSYS(sys, d, model(0.1f, 1, 10), Extent{3, 3}, all_of(d), {2, 2}, 0, sol));
}

// Sums whose last bit shows where the rounding happens. t = float(2^-24 / 3)
// lies a little above a third, so 3t is a little above 2^-24 but rounds to it.
TEST(Estimate, ProductsExtendedPartialSumsRounded) {
  const float t24 = to_float(ext(std::ldexp(1.0, -24)) / 3);
  const float t25 = to_float(ext(std::ldexp(1.0, -25)) / 3);
  // Confirms the premises first: without them the sums below would not separate the two ways of
  // rounding.
  ASSERT_GT(3 * static_cast<ext>(t24), ext(std::ldexp(1.0, -24)));
  ASSERT_EQ(to_float(3 * static_cast<ext>(t24)), std::ldexp(1.0f, -24));
  ASSERT_EQ(to_float(3 * static_cast<ext>(t25)), std::ldexp(1.0f, -25));

  const DataSet d = data_of({{0, 0, 1}, {1, 0, t24}});
  const NeighbourList list = all_of(d);
  KrigingSolution sol;
  sol.NDRIFT = 1;
  // The first two weights belong to the data and the third to the single condition. The estimate
  // is 1 * 1 + 3 * t24; s1 is 1 * 0 + 3 * t25, and s2 is 1 * 2^-25.
  sol.W = {1, 3, 1};
  sol.RHS = {0, t25, std::ldexp(1.0f, -25)};
  Variogram vg;
  vg.SILL = 1;
  const Estimate e = estimate(sol, list, d, vg);
  // 1 + 3 t24 is past the half-way point to 1 + 2^-23; 1 + float(3 t24) is
  // exactly on it and would round to 1.
  EXPECT_EQ(bits(e.ESTIMATE), bits(1.0f + std::ldexp(1.0f, -23)));
  // s1 = 2^-25, s2 = 2^-25: (1 - 2^-25) - 2^-25 = 1 - 2^-24 exactly, where
  // storing 1 - 2^-25 would round to 1 on the way.
  EXPECT_EQ(bits(e.variance), bits(1.0f - std::ldexp(1.0f, -24)));
}

// ---------------------------------------------------------------------------
// Regression guard: an independent, plain reference of the whole estimate,
// stored to float at the same points, against pinned bit patterns.
namespace ref {

using LD = ext;

// angle arrives in degrees and is overwritten with radians by run, which also fills in cosa and
// sina.
struct Model {
  float nugget, sill, range, angle, ratio, cosa, sina;
};

// The coordinate differences are rounded to float before the rotation; the rest stays extended.
// The ratio multiplies v squared and is not squared itself.
LD dist(const Model& m, float x1, float y1, float x2, float y2) {
  const float dx = to_float(static_cast<LD>(x1) - static_cast<LD>(x2));
  const float dy = to_float(static_cast<LD>(y1) - static_cast<LD>(y2));
  const LD u = static_cast<LD>(m.cosa) * dx + static_cast<LD>(m.sina) * dy;
  const LD v = static_cast<LD>(m.cosa) * dy - static_cast<LD>(m.sina) * dx;
  return sqrt_ext(static_cast<LD>(m.ratio) * v * v + u * u);
}

float gamma(const Model& m, float x1, float y1, float x2, float y2) {
  const float h = to_float(dist(m, x1, y1, x2, y2));
  // h is already a float here, so a distance that rounds to the range counts as beyond it. At h =
  // 0 the function goes on to return the nugget.
  if (!(m.range > h)) return m.sill;
  const float c = to_float(static_cast<LD>(m.sill) - static_cast<LD>(m.nugget));
  const LD hl = h, rl = m.range;
  const LD t1 = LD(1.5) * hl / rl;
  const LD t2 = LD(0.5) * ((hl * hl * hl) / (rl * rl * rl));
  return to_float((t1 - t2) * c + m.nugget);
}

// Quadratic drift: x', y', x'^2, x'y', y'^2.
void quadratic(float x, float y, float xmax, float ymax, float* f) {
  // The products are formed before the division, so each term is rounded once; squaring the stored
  // f[0] would round twice and could change the last bit. The constant term is left to the caller.
  const LD X = x, Y = y, XM = xmax, YM = ymax;
  f[0] = to_float(X / XM);
  f[1] = to_float(Y / YM);
  f[2] = to_float((X * X) / (XM * XM));
  f[3] = to_float((X * Y) / (XM * YM));
  f[4] = to_float((Y * Y) / (YM * YM));
}

struct Result {
  std::vector<int> order;
  float w_first, w_last, estimate, variance;
};

Result run(const std::vector<Datum>& data, float nugget, float sill, float range, float degrees,
           float ratio, float tx, float ty, float xmax, float ymax) {
  Model m{nugget, sill, range, degrees, ratio, 0, 0};
  const LD p = static_cast<LD>(m.angle) * static_cast<LD>(0.017453292f);
  // The cosine takes the extended product and the sine the angle rounded to float. Feeding both
  // the same value could change the pinned bits.
  m.angle = to_float(p);
  m.cosa = to_float(cos_ext(p));
  m.sina = to_float(sin_ext(static_cast<LD>(m.angle)));

  // Neighbours nearest first (the distances here are all distinct).
  const int nf = static_cast<int>(data.size());
  std::vector<float> d(nf);
  std::vector<int> order(nf);
  for (int i = 0; i < nf; ++i) {
    d[i] = to_float(dist(m, tx, ty, data[i].x, data[i].y));
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) { return d[a] < d[b]; });

  // Six conditions follow the neighbours: the constant and five quadratic terms. The arrays hold
  // 50 unknowns, so at most 44 data fit; g has one more column for the right-hand side.
  const int n = nf + 6;
  static float a[50][50], g[50][51];
  float rhs[50], w[50];
  // The block where conditions meet conditions is not assigned below and must be zero, and the
  // static array keeps its contents between calls.
  for (auto& row : a) std::fill(std::begin(row), std::end(row), 0.0f);
  for (int i = 0; i < nf; ++i) {
    const Datum& pi = data[order[i]];
    for (int j = 0; j < nf; ++j) {
      const Datum& pj = data[order[j]];
      // The diagonal is the sill itself. Going through gamma at distance 0 would subtract the
      // nugget, giving 1.6 in place of 2 for the pinned case.
      a[i][j] =
          i == j ? m.sill : to_float(static_cast<LD>(m.sill) - gamma(m, pi.x, pi.y, pj.x, pj.y));
    }
    rhs[i] = to_float(static_cast<LD>(m.sill) - gamma(m, tx, ty, pi.x, pi.y));
    a[i][nf] = a[nf][i] = 1.0f;
    float f[5];
    quadratic(pi.x, pi.y, xmax, ymax, f);
    for (int t = 0; t < 5; ++t) a[i][nf + 1 + t] = a[nf + 1 + t][i] = f[t];
  }
  rhs[nf] = 1.0f;
  quadratic(tx, ty, xmax, ymax, rhs + nf + 1);

  // Gauss-Jordan, row by row.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) g[i][j] = a[i][j];
    g[i][n] = rhs[i];
  }
  bool used[50] = {};
  int piv[50];
  // Each column picks its largest element among rows not yet used; the strict comparison leaves
  // ties to the lowest row. piv[c] is set only by a nonzero candidate, so the system must be
  // nonsingular.
  for (int c = 0; c < n; ++c) {
    float big = 0;
    for (int k = 0; k < n; ++k)
      if (std::fabs(g[k][c]) > big && !used[k]) big = std::fabs(g[k][c]), piv[c] = k;
    const int l = piv[c];
    used[l] = true;
    for (int j = 0; j < n; ++j) {
      if (j == l) continue;
      const float f = to_float(-(static_cast<LD>(g[j][c]) / g[l][c]));
      // Rows above and below the pivot are both reduced, so no back substitution is needed. Column
      // c itself is left uncleared: later steps start further right, and only the pivot's own
      // g[l][c] is read again, in the final division.
      for (int k = c + 1; k <= n; ++k) g[j][k] = to_float(static_cast<LD>(g[l][k]) * f + g[j][k]);
    }
  }
  for (int c = 0; c < n; ++c) w[c] = to_float(static_cast<LD>(g[piv[c]][n]) / g[piv[c]][c]);

  float est = 0, s1 = 0, s2 = 0;
  for (int k = 0; k < nf; ++k) {
    // The product and sum are extended, but the running total is rounded to float at each step.
    // w[k] follows the nearest-first order, so the value is fetched through order.
    est = to_float(est + static_cast<LD>(w[k]) * data[order[k]].value);
    s1 = to_float(s1 + static_cast<LD>(w[k]) * rhs[k]);
  }
  for (int k = nf; k < n; ++k) s2 = to_float(s2 + static_cast<LD>(w[k]) * rhs[k]);
  // Both subtractions happen in extended precision with a single rounding at the end.
  const float var = to_float((static_cast<LD>(m.sill) - s1) - s2);
  // Shifted to datum numbers from 1 only now, because the sums above still use order as an index
  // from 0.
  for (int& o : order) ++o;
  return {order, w[0], w[nf - 1], est, var};
}

}  // namespace ref

TEST(Ksys, RegressionGuardBitPatterns) {
  const std::vector<Datum> data{
      {-3.5f, 2.25f, 10.5f}, {1.75f, -4.0f, 12.25f},  {4.5f, 3.0f, 9.0f},    {-1.25f, -2.5f, 11.0f},
      {2.0f, 0.5f, 13.5f},   {-4.25f, -0.75f, 8.25f}, {0.25f, 4.75f, 10.0f}, {3.25f, -1.5f, 12.0f}};
  const float nugget = 0.4f, sill = 2.0f, range = 9.0f, degrees = 30, ratio = 2.5f;
  const Point target{0.3f, -0.2f};
  const Extent extent{4.5f, 4.75f};

  // Pinned: the values the reference gives (checked first).
  const std::vector<int> kOrder{5, 4, 8, 6, 3, 2, 1, 7};
  const std::uint32_t kWFirst = 0x3f552604;    // 0.832611322
  const std::uint32_t kWLast = 0x3d81009a;     // 0.0629894286
  const std::uint32_t kEstimate = 0x41558f9f;  // 13.3475637
  const std::uint32_t kVariance = 0x3fc7d812;  // 1.56128144

  const ref::Result r = ref::run(data, nugget, sill, range, degrees, ratio, target.x, target.y,
                                 extent.XMAX, extent.YMAX);
  // Testing the reference alone first tells a change in it, or in the arithmetic beneath it, from
  // a change in KSYS.
  EXPECT_EQ(r.order, kOrder);
  EXPECT_EQ(bits(r.w_first), kWFirst);
  EXPECT_EQ(bits(r.w_last), kWLast);
  EXPECT_EQ(bits(r.estimate), kEstimate);
  EXPECT_EQ(bits(r.variance), kVariance);

  const DataSet d = data_of(data);
  // Ratio comes before degrees here, while ref::run takes degrees first.
  const Variogram vg = model(nugget, sill, range, ratio, degrees);
  NeighbourList list;
  // The neighbours come from search here, not from all_of, because their order sets the layout of
  // the matrix and so the order of the roundings.
  search(d, vg, SearchParams{8, 2, 6, 100}, target, kNoExclusion, list);
  ASSERT_EQ(list.NFOUND, 8);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(list.CINDX[k], kOrder[k - 1]) << "slot " << k;
  KrigingSystem sys;
  KrigingSolution sol;
  // Eight neighbours and six quadratic conditions give 14 unknowns; W[0] and W[7] are the weights
  // of the nearest and farthest datum.
  ASSERT_TRUE(KSYS(sys, d, vg, extent, list, target, 2, sol));
  const Estimate e = estimate(sol, list, d, vg);
  EXPECT_EQ(bits(sol.W[0]), kWFirst);
  EXPECT_EQ(bits(sol.W[7]), kWLast);
  EXPECT_EQ(bits(e.ESTIMATE), kEstimate);
  EXPECT_EQ(bits(e.variance), kVariance);
}

}  // namespace
}  // namespace dk
