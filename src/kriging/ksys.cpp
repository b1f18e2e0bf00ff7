#include "kriging/ksys.h"

#include "kriging/target_covariances.h"

#include <algorithm>

namespace dk {
namespace {

// Number of unbiasedness conditions of each drift order; other orders
// build no drift term and leave NDRIFT alone.
std::int32_t conditions(std::int32_t ISTAT) {
  switch (ISTAT) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 6;
    case 3: return 10;
    default: return 0;
  }
}

// Drift terms 2..nterms of the point (x, y), scaled by the extent, into
// f[0..nterms-2]; evaluated in the order of the terms so that the first
// failing division is always the same one.
void drift_terms(float x, float y, const Extent& e, std::int32_t nterms, float* f) {
  const ext X = x, Y = y, XM = e.XMAX, YM = e.YMAX;
  f[0] = store(divide(X, XM));
  f[1] = store(divide(Y, YM));
  if (nterms <= 3) return;
  f[2] = store(divide(X * x, XM * e.XMAX));
  f[3] = store(divide(X * y, XM * e.YMAX));
  f[4] = store(divide(Y * y, YM * e.YMAX));
  if (nterms <= 6) return;
  f[5] = store(divide(cube(x), cube(e.XMAX)));
  f[6] = store(divide(X * x * y, XM * e.XMAX * e.YMAX));
  f[7] = store(divide(X * y * y, YM * e.YMAX * e.XMAX));
  f[8] = store(divide(cube(y), cube(e.YMAX)));
}

}  // namespace

bool KSYS(KrigingSystem& sys, const DataSet& data, const Variogram& vg,
          const Extent& extent, const NeighbourList& list, Point target,
          std::int32_t ISTAT, KrigingSolution& sol) {
  const std::int32_t nfound = list.NFOUND;
  const std::int32_t n1 = nfound + 1;
  const std::int32_t nterms = conditions(ISTAT);
  if (nterms > 0) sol.NDRIFT = nterms;
  const std::int32_t N = nfound + sol.NDRIFT;

  float* const rhs = sys.rhs.data();

  const VgramKernel gamma(vg);
  const ext sill = vg.SILL;
  // SILL - VGRAM(p, q), stored.
  auto cov = [&](Point p, Point q) {
    return sys.reference ? store(sill - VGRAM(vg, p, q))
                         : covariance(vg.SILL, gamma.value(p, q));
  };
  Point pts[kListSlots + 1];  // the neighbours' points, from 1
  float px[kListSlots + 1], py[kListSlots + 1];
  for (std::int32_t k = 1; k <= nfound; ++k) {
    pts[k] = data.point(list.CINDX[k]);
    px[k] = pts[k].x;
    py[k] = pts[k].y;
  }
  // Where every failure of VGRAM would be the same overflow, the right-hand
  // side can come first, a vector of neighbours at a time; elsewhere each
  // after its neighbour's row, in the order of the failures.
  const bool rhs_first = !sys.reference && gamma.double_ok();
  if (rhs_first) target_covariances(gamma, vg.SILL, target, px + 1, py + 1, nfound, rhs);
  std::int8_t from[kListSlots + 1] = {};  // positions in the previous matrix
  if (!sys.reference) sys.previous.match(vg, list.CINDX.data(), pts, nfound, from);
  // The same list as the previous point's, in the same order: the same
  // neighbour block (the diagonal SILL included), which the previous matrix
  // holds. It is built into again; any other list goes into the other one.
  const bool same_list = !sys.reference && sys.previous.same_list(from, nfound);
  // It becomes the previous one only once its neighbour block is complete
  // (a failure on the way leaves the previous one as it was).
  const float* const previous = sys.A();
  const std::int32_t build = sys.reference || same_list ? sys.current : 1 - sys.current;
  float* const A = sys.matrices[static_cast<std::size_t>(build)].data();
  // Element (i, j), both from 1, of the column-major kriging matrix.
  auto a = [A](std::int32_t i, std::int32_t j) -> float& {
    return A[(i - 1) + kLd * (j - 1)];
  };

  // Only the leading N x N block is read by the solver; clearing it is as
  // good as clearing the whole matrix. Its neighbour block is written in
  // full below, so only the rows and columns of the conditions are cleared.
  // With a drift order, the rows of the conditions in the neighbours'
  // columns are written below too (the unbiasedness row and the drift
  // terms), as are the neighbours' rows of the conditions' columns, so the
  // fast engine clears only the block of the conditions.
  if (sys.reference || nterms == 0 || n1 > kMaxUnknowns) {
    for (std::int32_t j = 1; j <= nfound; ++j)
      for (std::int32_t i = n1; i <= N; ++i) a(i, j) = 0.0f;
    for (std::int32_t j = n1; j <= N; ++j) std::fill_n(&a(1, j), N, 0.0f);
  } else {
    for (std::int32_t j = n1; j <= N; ++j)
      for (std::int32_t i = n1; i <= N; ++i) a(i, j) = 0.0f;
  }

  for (std::int32_t k = 1; k <= nfound; ++k) {
    const Point p = pts[k];
    if (!same_list) {
      const float* kept = from[k] != 0 ? PreviousPairs::row(previous, from[k]) : nullptr;
      for (std::int32_t l = k + 1; l <= nfound; ++l) {
        const std::int32_t g = from[l];
        const float c = kept && g != 0 ? kept[kLd * (g - 1)] : cov(p, pts[l]);
        a(k, l) = c;
        a(l, k) = c;
      }
      a(k, k) = vg.SILL;
    }
    if (!rhs_first) rhs[k - 1] = cov(target, p);
    if (n1 <= kMaxUnknowns) {  // outside the solved system for other orders
      a(k, n1) = 1.0f;
      a(n1, k) = 1.0f;
    }
  }
  if (n1 <= kMaxUnknowns) {
    rhs[n1 - 1] = 1.0f;
    a(n1, n1) = 0.0f;
  }

  if (!sys.reference) {
    sys.previous.keep(list.CINDX.data(), pts, nfound);
    sys.current = build;
  }

  if (nterms > 1) {
    std::array<float, 9> terms[kListSlots + 1];
    for (std::int32_t k = 1; k <= nfound; ++k) {
      float* const f = terms[k].data();
      const std::array<float, 9>* kept = nullptr;
      if (!sys.reference && from[k] != 0) kept = sys.previous.drift(from[k], extent, nterms);
      if (kept) {
        terms[k] = *kept;  // the whole array: a fixed copy, not a call
      } else {
        const std::int32_t i = list.CINDX[k];
        drift_terms(data.x(i), data.y(i), extent, nterms, f);
      }
      for (std::int32_t m = 2; m <= nterms; ++m) {
        a(k, nfound + m) = f[m - 2];
        a(nfound + m, k) = f[m - 2];
      }
    }
    if (!sys.reference) sys.previous.keep_drift(extent, nterms, terms, nfound);
    float f[9];
    drift_terms(target.x, target.y, extent, nterms, f);
    for (std::int32_t m = 2; m <= nterms; ++m) rhs[nfound + m - 1] = f[m - 2];
  }

  const bool solved = sys.reference ? SOLVE_reference(sys.solver, A, rhs, sol.W.data(), N)
                                    : SOLVE(sys.solver, A, rhs, sol.W.data(), N);
  std::copy_n(rhs, N, sol.RHS.data());
  return solved;
}

Estimate estimate(const KrigingSolution& sol, const NeighbourList& list,
                  const DataSet& data, const Variogram& vg) {
  const std::int32_t nfound = list.NFOUND;
  float est = 0.0f, s1 = 0.0f, s2 = 0.0f;
  for (std::int32_t k = 1; k <= nfound; ++k) {
    const ext w = sol.W[k - 1];
    est = store(est + w * data.value(list.CINDX[k]));
    s1 = store(s1 + w * sol.RHS[k - 1]);
  }
  for (std::int32_t m = 1; m <= sol.NDRIFT; ++m)
    s2 = store(s2 + static_cast<ext>(sol.W[nfound + m - 1]) * sol.RHS[nfound + m - 1]);
  return {est, store((static_cast<ext>(vg.SILL) - s1) - s2)};
}

}  // namespace dk
