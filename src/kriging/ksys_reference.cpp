// The kriging system as it is written: the whole matrix cleared, every
// covariance SILL - VGRAM stored in the order of the pairs, each followed by
// its neighbour's right-hand side, the drift terms in extended precision in
// the form of the table, and the reference solver. Nothing is kept from one
// call to the next. The fast KSYS must build the same floats and fail where
// this fails; the plain engine runs this one, so that comparing the engines
// compares two separate codes.
#include "kriging/ksys.h"

#include <algorithm>

#include "base/checked.h"

namespace dk {
namespace {

// Drift terms 2..nterms of the point (x, y), scaled by the extent, into
// f[0..nterms-2], in the order of the terms (so that the first failing
// division is always the same one).
void drift_terms(float x, float y, const Extent& e, std::int32_t nterms, float* f) {
  const ext X = x, Y = y, XM = e.XMAX, YM = e.YMAX;
  if (nterms < 3) return;
  f[0] = store(divide(X, XM));
  f[1] = store(divide(Y, YM));
  if (nterms < 6) return;
  f[2] = store(divide(X * x, XM * e.XMAX));
  f[3] = store(divide(X * y, XM * e.YMAX));
  f[4] = store(divide(Y * y, YM * e.YMAX));
  if (nterms < 10) return;
  f[5] = store(divide(cube(x), cube(e.XMAX)));
  f[6] = store(divide(X * x * y, XM * e.XMAX * e.YMAX));
  f[7] = store(divide(X * y * y, YM * e.YMAX * e.XMAX));
  f[8] = store(divide(cube(y), cube(e.YMAX)));
}

}  // namespace

bool KSYS_reference(KrigingSystem& sys, const DataSet& data, const Variogram& vg,
                    const Extent& extent, const NeighbourList& list, Point target,
                    std::int32_t ISTAT, KrigingSolution& sol) {
  const std::int32_t nfound = list.NFOUND;
  const std::int32_t n1 = nfound + 1;
  float* const A = sys.matrices[static_cast<std::size_t>(sys.current)].data();
  // Element (i, j), both from 1, of the column-major matrix.
  auto a = [A](std::int32_t i, std::int32_t j) -> float& { return A[(i - 1) + kLd * (j - 1)]; };
  float* const rhs = sys.rhs.data();
  const ext sill = vg.SILL;
  auto cov = [&](Point p, Point q) { return store(sill - VGRAM(vg, p, q)); };
  // The constant's row and column, where they lie inside the matrix (always,
  // while NCLOSE <= kMaxNclose).
  const bool constant_fits = n1 <= kMaxUnknowns;

  std::fill(A, A + kLd * kMaxUnknowns, 0.0f);
  for (std::int32_t k = 1; k <= nfound; ++k) {
    const Point p = data.point(list.CINDX[k]);
    for (std::int32_t l = k + 1; l <= nfound; ++l) {
      const float c = cov(p, data.point(list.CINDX[l]));
      a(k, l) = c;
      a(l, k) = c;
    }
    a(k, k) = vg.SILL;
    rhs[k - 1] = cov(target, p);
    if (constant_fits) {
      a(k, n1) = 1.0f;
      a(n1, k) = 1.0f;
    }
  }
  if (constant_fits) {
    rhs[n1 - 1] = 1.0f;
    a(n1, n1) = 0.0f;
  }

  const std::int32_t nterms = unbiasedness_conditions(ISTAT);
  if (nterms > 1) {
    float f[9];
    for (std::int32_t k = 1; k <= nfound; ++k) {
      const Point p = data.point(list.CINDX[k]);
      drift_terms(p.x, p.y, extent, nterms, f);
      for (std::int32_t m = 2; m <= nterms; ++m) {
        a(k, nfound + m) = f[m - 2];
        a(nfound + m, k) = f[m - 2];
      }
    }
    drift_terms(target.x, target.y, extent, nterms, f);
    for (std::int32_t m = 2; m <= nterms; ++m) rhs[nfound + m - 1] = f[m - 2];
  }
  if (nterms > 0) sol.NDRIFT = nterms;

  const std::int32_t N = nfound + sol.NDRIFT;
  const bool solved = SOLVE_reference(sys.solver, A, rhs, sol.W.data(), N);
  std::copy_n(rhs, N, sol.RHS.data());
  return solved;
}

}  // namespace dk
