#include "kriging/ksys.h"

#include "base/float_quotient.h"
#include "kriging/kept_columns.h"
#include "kriging/target_covariances.h"
#include "base/float_midpoints.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace dk {
namespace {

// Drift terms 2..nterms of the point (x, y), scaled by the extent, into
// f[0..nterms-2]; evaluated in the order of the terms so that the first
// failing division is always the same one.
void drift_terms(float x, float y, const Extent& e, std::int32_t nterms, float* f) {
  const ext X = x, Y = y, XM = e.XMAX, YM = e.YMAX;
  // (The first two by float_quotient(), the same floats as the form of the others.)
  f[0] = float_quotient(x, e.XMAX);
  f[1] = float_quotient(y, e.YMAX);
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

// The size of one call's system and the matrix it is built into.
struct SystemShape {
  std::int32_t nfound;  // neighbours
  std::int32_t n1;      // the unbiasedness condition's row and column: nfound + 1
  std::int32_t nterms;  // conditions this call builds (0: none, for other drift orders)
  std::int32_t N;       // unknowns solved for
  float* A;
  // Element (i, j), both from 1, of the column-major kriging matrix.
  float& a(std::int32_t i, std::int32_t j) const { return A[(i - 1) + kLd * (j - 1)]; }
};

// What the previous matrix gives the one being built.
struct Reuse {
  std::int8_t from[kListSlots + 1] = {};  // the neighbours' positions in it, 0 where new
  bool same_list = false;   // the same list in the same order: its whole neighbour block
  std::int32_t fresh = -1;  // the number of new neighbours, where matched
  const float* previous = nullptr;
  std::int32_t build = 0;  // the matrix built into: sys.matrices[build]
};

// Matches the list against the previous matrix's and picks the matrix to
// build into.
void reuse_previous(KrigingSystem& sys, const DataSet& data, const Variogram& vg,
                    const NeighbourList& list, const Point* pts, Reuse& r) {
  const std::int32_t nfound = list.NFOUND;
  // The same list as the previous point's, in the same order: the same
  // neighbour block (the diagonal SILL included), which the previous matrix
  // holds. It is built into again; any other list goes into the other one.
  // (Data are numbered 1..X.size().)
  r.fresh = sys.previous.match(vg, list.CINDX.data(), pts, nfound, data.X.size() + 1, r.from,
                               r.same_list);
  // It becomes the previous one only once its neighbour block is complete
  // (a failure on the way leaves the previous one as it was).
  r.previous = sys.A();
  r.build = r.same_list ? sys.current : 1 - sys.current;
}

// The positions of the list's new neighbours (none in the previous matrix),
// in order.
struct NewNeighbours {
  std::int32_t at[kListSlots + 1];
  std::int32_t count = 0;
};
NewNeighbours new_neighbours(const Reuse& r, std::int32_t nfound) {
  NewNeighbours fresh;
  for (std::int32_t l = 1; l <= nfound; ++l)
    if (r.from[l] == 0) fresh.at[fresh.count++] = l;
  return fresh;
}

// f(std::integral_constant<std::int32_t, ND>{}) for a system of nterms
// conditions (1, 3, 6 or 10), ND = nterms - 1 of them drift terms: a
// constant, so that every copy of the terms is of a fixed length.
template <class F>
[[gnu::always_inline]] inline void with_drift_terms(std::int32_t nterms, F&& f) {
  switch (nterms) {
    case 1: f(std::integral_constant<std::int32_t, 0>{}); break;
    case 3: f(std::integral_constant<std::int32_t, 2>{}); break;
    case 6: f(std::integral_constant<std::int32_t, 5>{}); break;
    case 10: f(std::integral_constant<std::int32_t, 9>{}); break;
    default: break;
  }
}

// Only the leading N x N block is read by the solver; clearing it is as
// good as clearing the whole matrix. Its neighbour block is written in full
// afterwards, so only the rows and columns of the conditions are cleared.
// With a drift order, the rows of the conditions in the neighbours' columns
// are written afterwards too (the unbiasedness row and the drift terms), as
// are the neighbours' rows of the conditions' columns, so only the block of
// the conditions is cleared: here for the unbiasedness condition alone, in
// drift_rows() where there are drift terms.
void clear_conditions(const SystemShape& s) {
  if (s.nterms == 0 || s.n1 > kMaxUnknowns) {
    for (std::int32_t j = 1; j <= s.nfound; ++j)
      for (std::int32_t i = s.n1; i <= s.N; ++i) s.a(i, j) = 0.0f;
    for (std::int32_t j = s.n1; j <= s.N; ++j) std::fill_n(&s.a(1, j), s.N, 0.0f);
  } else if (s.nterms == 1) {
    s.a(s.n1, s.n1) = 0.0f;
  }
}

// The neighbours' rows and columns, neighbour by neighbour: the covariances
// between them (taken over from the previous matrix where it holds them),
// the right-hand side, and the unbiasedness condition. cov(p, q) is
// SILL - VGRAM(p, q) stored; its failures come in this order.
template <class Cov>
void neighbour_rows(const SystemShape& s, const Reuse& r, const Point* pts, float SILL,
                    Point target, Cov cov, float* rhs) {
  // The pairs of two kept neighbours first, whole columns at a time (copies
  // cannot fail, so the covariances computed below still come in the order
  // of the pairs); then the pairs with a new neighbour.
  NewNeighbours fresh;
  if (!r.same_list) {
    fresh = new_neighbours(r, s.nfound);
    if (fresh.count < s.nfound) copy_kept_columns(r.previous, r.from, s.nfound, s.A);
  }
  for (std::int32_t k = 1; k <= s.nfound; ++k) {
    const Point p = pts[k];
    if (!r.same_list) {
      auto pair = [&](std::int32_t l) {
        const float c = cov(p, pts[l]);
        s.a(k, l) = c;
        s.a(l, k) = c;
      };
      if (r.from[k] == 0) {
        for (std::int32_t l = k + 1; l <= s.nfound; ++l) pair(l);
      } else {
        for (std::int32_t f = 0; f < fresh.count; ++f)
          if (fresh.at[f] > k) pair(fresh.at[f]);
      }
      s.a(k, k) = SILL;
    }
    rhs[k - 1] = cov(target, p);
    if (s.n1 <= kMaxUnknowns) {  // outside the solved system for other orders
      s.a(k, s.n1) = 1.0f;
      s.a(s.n1, k) = 1.0f;
    }
  }
  if (s.n1 <= kMaxUnknowns) {
    rhs[s.n1 - 1] = 1.0f;
    s.a(s.n1, s.n1) = 0.0f;
  }
}

// The same where every failure of VGRAM would be the same overflow
// (gamma.double_ok(), and the right-hand side came first): the order of the
// pairs is then free, and a new neighbour's column comes whole, a vector of
// neighbours at a time. VGRAM is exactly symmetric (see previous_pairs.h),
// so that column holds the floats of the pairs (k, l) whichever way round
// they are taken; the element on the diagonal is SILL (its covariance is
// never a failure: both differences are zero, or not finite, and the
// variogram of a distance of zero is NUGGET). The column is then the new
// neighbour's row too, written into the kept neighbours' columns (a new
// neighbour's column holds it already).
//
// new_columns() writes those of the new neighbours but for their diagonal
// elements, which the callers set.
void new_columns(const SystemShape& s, const Reuse& r, const NewNeighbours& fresh,
                 const VgramKernel& gamma, float SILL, const Point* pts, const float* px,
                 const float* py) {
  const std::int32_t nfound = s.nfound;
  for (std::int32_t f = 0; f < fresh.count; ++f) {
    const std::int32_t l = fresh.at[f];
    target_covariances(gamma, SILL, pts[l], px + 1, py + 1, nfound, &s.a(1, l));
  }
  if (fresh.count == nfound) return;  // no kept neighbour's column to write into
  for (std::int32_t f = 0; f < fresh.count; ++f) {
    const std::int32_t l = fresh.at[f];
    const float* const column = &s.a(1, l);
    for (std::int32_t k = 1; k <= nfound; ++k)
      if (r.from[k] != 0) s.a(l, k) = column[k - 1];
  }
}

// The neighbours' rows and columns so.
void neighbour_columns(const SystemShape& s, const Reuse& r, const VgramKernel& gamma, float SILL,
                       const Point* pts, const float* px, const float* py) {
  const std::int32_t nfound = s.nfound;
  if (!r.same_list) {
    const NewNeighbours fresh = new_neighbours(r, nfound);
    if (fresh.count < nfound) copy_kept_columns(r.previous, r.from, nfound, s.A);
    new_columns(s, r, fresh, gamma, SILL, pts, px, py);
    for (std::int32_t k = 1; k <= nfound; ++k) s.a(k, k) = SILL;
  }
  if (s.n1 <= kMaxUnknowns) {  // outside the solved system for other orders
    float* const column = &s.a(1, s.n1);
    for (std::int32_t k = 1; k <= nfound; ++k) column[k - 1] = 1.0f;
    for (std::int32_t k = 1; k <= nfound; ++k) s.a(s.n1, k) = 1.0f;
  }
}

// Drift terms 2..ND + 1 of datum i (at p) into `terms`: the data's kept ones
// where they are there.
template <std::int32_t ND>
void neighbour_terms(KrigingSystem& sys, const DataSet& data, const Extent& extent, std::int32_t i,
                     Point p, float* terms) {
  const float* const kept = sys.drift.find(i, p);
  if (kept) {
    std::copy(kept, kept + ND, terms);
    return;
  }
  float f[9];
  drift_terms(data.x(i), data.y(i), extent, ND + 1, f);
  std::copy(f, f + ND, terms);
  sys.drift.keep(i, p, f);
}

// The target's drift terms 2..ND + 1 into the right-hand side.
template <std::int32_t ND>
void target_drift(const SystemShape& s, const Extent& extent, Point target, float* rhs) {
  float f[9];
  drift_terms(target.x, target.y, extent, ND + 1, f);
  for (std::int32_t m = 0; m < ND; ++m) rhs[s.n1 + m] = f[m];
}

// Drift terms 2..nterms (nterms > 1; ND = nterms - 1 of them): the
// neighbours' into the rows and columns of the conditions, taken from the
// data's kept ones where they are there, and the target's into the
// right-hand side.
template <std::int32_t ND>
void drift_rows(KrigingSystem& sys, const SystemShape& s, const DataSet& data, const Extent& extent,
                const NeighbourList& list, const Point* pts, Point target, float* rhs) {
  const std::int32_t nfound = s.nfound, nterms = ND + 1;
  // The block of the conditions (see clear_conditions), in runs of a fixed
  // length.
  for (std::int32_t j = 0; j <= ND; ++j) {
    float* const column = &s.a(s.n1, s.n1 + j);
    for (std::int32_t i = 0; i <= ND; ++i) column[i] = 0.0f;
  }
  sys.drift.use(extent, nterms);
  // The terms into a local table first: it aliases no element of A, so
  // that the rows and columns are written from it in whole runs.
  float terms[kListSlots + 1][ND];
  for (std::int32_t k = 1; k <= nfound; ++k)
    neighbour_terms<ND>(sys, data, extent, list.CINDX[k], pts[k], terms[k]);
  // Rows nfound + 2.. of each neighbour's column, then the columns of the
  // conditions.
  for (std::int32_t k = 1; k <= nfound; ++k) {
    float* const column = &s.a(nfound + 2, k);
    for (std::int32_t m = 0; m < ND; ++m) column[m] = terms[k][m];
  }
  for (std::int32_t m = 0; m < ND; ++m) {
    float* const column = &s.a(1, nfound + 2 + m);
    for (std::int32_t k = 1; k <= nfound; ++k) column[k - 1] = terms[k][m];
  }
  target_drift<ND>(s, extent, target, rhs);
}

// The system taken from the previous matrix whole, where that holds this
// one's conditions (the same ND + 1 terms under the same extent, complete)
// and some of its neighbours: every row and column of a kept neighbour or
// of a condition is the previous matrix's, in the new order, the block of
// the conditions (zero) included; only the new neighbours' rows and columns
// are worked out, their covariances by new_columns() as neighbour_columns()
// has them (where every failure of VGRAM would be the same overflow) and
// their drift terms by neighbour_terms() as drift_rows() has them, in the
// order of the list. The kept neighbours' terms
// were worked out without a failure for the same point, extent and number
// of terms, so the first neighbour whose terms fail is the same one.
// Returns false, having written nothing, where no neighbour is kept.
template <std::int32_t ND>
bool kept_system(KrigingSystem& sys, const SystemShape& s, Reuse& r, std::int32_t kept_nfound,
                 const VgramKernel& gamma, float SILL, const DataSet& data, const Extent& extent,
                 const NeighbourList& list, const Point* pts, const float* px, const float* py) {
  const std::int32_t nfound = s.nfound;
  if (r.fresh == nfound) return false;
  // The conditions' rows and columns follow the neighbours' in both
  // matrices (N <= kMaxUnknowns <= kListSlots: `from` holds them).
  static_assert(kMaxUnknowns <= kListSlots, "the conditions' positions must fit `from`");
  for (std::int32_t m = 0; m <= ND; ++m)
    r.from[s.n1 + m] = static_cast<std::int8_t>(kept_nfound + 1 + m);
  copy_kept_columns(r.previous, r.from, s.N, s.A);
  if (r.fresh == 0) return true;
  const NewNeighbours fresh = new_neighbours(r, nfound);
  new_columns(s, r, fresh, gamma, SILL, pts, px, py);
  for (std::int32_t f = 0; f < fresh.count; ++f) s.a(fresh.at[f], fresh.at[f]) = SILL;
  if constexpr (ND > 0) sys.drift.use(extent, ND + 1);
  for (std::int32_t f = 0; f < fresh.count; ++f) {
    const std::int32_t l = fresh.at[f];
    s.a(s.n1, l) = 1.0f;
    s.a(l, s.n1) = 1.0f;
    if constexpr (ND > 0) {
      float terms[ND];
      neighbour_terms<ND>(sys, data, extent, list.CINDX[l], pts[l], terms);
      for (std::int32_t m = 0; m < ND; ++m) {
        s.a(s.n1 + 1 + m, l) = terms[m];
        s.a(l, s.n1 + 1 + m) = terms[m];
      }
    }
  }
  return true;
}

// Solves the system built; the right-hand side goes with the solution.
bool solve_system(KrigingSystem& sys, const SystemShape& s, const float* rhs,
                  KrigingSolution& sol) {
  const bool solved = SOLVE(sys.solver, s.A, rhs, sol.W.data(), s.N);
  std::copy_n(rhs, s.N, sol.RHS.data());
  return solved;
}

}  // namespace

bool KSYS(KrigingSystem& sys, const DataSet& data, const Variogram& vg, const Extent& extent,
          const NeighbourList& list, Point target, std::int32_t ISTAT, KrigingSolution& sol) {
  if (sys.reference) return KSYS_reference(sys, data, vg, extent, list, target, ISTAT, sol);
  const std::int32_t nfound = list.NFOUND;
  const std::int32_t nterms = unbiasedness_conditions(ISTAT);
  if (nterms > 0) sol.NDRIFT = nterms;

  float* const rhs = sys.rhs.data();

  if (!sys.gamma || std::memcmp(&vg, &sys.gamma_of, sizeof vg) != 0) {
    sys.gamma.emplace(vg);
    sys.gamma_of = vg;
  }
  const VgramKernel& gamma = *sys.gamma;
  // SILL - VGRAM(p, q), stored.
  auto cov = [&](Point p, Point q) { return covariance(vg.SILL, gamma.value(p, q)); };
  Point* const pts = sys.points.data();  // the neighbours' points, from 1
  float px[kListSlots + 1], py[kListSlots + 1];
  for (std::int32_t k = 1; k <= nfound; ++k) {
    pts[k] = data.point(list.CINDX[k]);
    px[k] = pts[k].x;
    py[k] = pts[k].y;
  }
  // Where every failure of VGRAM would be the same overflow, the right-hand
  // side can come first, a vector of neighbours at a time; elsewhere each
  // after its neighbour's row, in the order of the failures.
  const bool rhs_first = gamma.double_ok();
  if (rhs_first) target_covariances(gamma, vg.SILL, target, px + 1, py + 1, nfound, rhs);

  Reuse reuse;
  reuse_previous(sys, data, vg, list, pts, reuse);
  const SystemShape s{nfound, nfound + 1, nterms, nfound + sol.NDRIFT,
                      sys.matrices[static_cast<std::size_t>(reuse.build)].data()};
  // Whether the previous matrix holds this system's conditions (the same
  // terms under the same extent, for its own neighbours).
  const KrigingSystem::Conditions& had = sys.conditions[static_cast<std::size_t>(sys.current)];
  const std::int32_t kept_nfound = had.nfound;
  const bool kept_conditions = rhs_first && nterms > 0 && s.n1 <= kMaxUnknowns && had.complete &&
                               had.nterms == nterms &&
                               std::memcmp(&had.extent, &extent, sizeof extent) == 0 &&
                               (!reuse.same_list || kept_nfound == nfound);
  // The matrix built into holds no conditions until it is complete (this
  // one call may fail on the way).
  sys.conditions[static_cast<std::size_t>(reuse.build)].complete = false;
  if (kept_conditions) {
    bool kept = reuse.same_list;  // then the whole matrix is in place already
    if (!kept) {
      with_drift_terms(nterms, [&](auto nd) {
        kept = kept_system<nd>(sys, s, reuse, kept_nfound, gamma, vg.SILL, data, extent, list, pts,
                               px, py);
      });
    }
    if (kept) {
      sys.previous.keep(list.CINDX.data(), pts, nfound);
      sys.current = reuse.build;
      rhs[s.n1 - 1] = 1.0f;
      with_drift_terms(nterms, [&](auto nd) {
        if constexpr (nd > 0) target_drift<nd>(s, extent, target, rhs);
      });
      sys.conditions[static_cast<std::size_t>(reuse.build)] = {true, nfound, nterms, extent};
      return solve_system(sys, s, rhs, sol);
    }
  }
  clear_conditions(s);
  if (rhs_first) {
    neighbour_columns(s, reuse, gamma, vg.SILL, pts, px, py);
    if (s.n1 <= kMaxUnknowns) {
      rhs[s.n1 - 1] = 1.0f;
      s.a(s.n1, s.n1) = 0.0f;
    }
  } else {
    neighbour_rows(s, reuse, pts, vg.SILL, target, cov, rhs);
  }
  sys.previous.keep(list.CINDX.data(), pts, nfound);
  sys.current = reuse.build;
  with_drift_terms(nterms, [&](auto nd) {
    // (Order 0: the unbiasedness condition alone.)
    if constexpr (nd > 0) drift_rows<nd>(sys, s, data, extent, list, pts, target, rhs);
  });
  sys.conditions[static_cast<std::size_t>(reuse.build)] = {true, nfound, nterms, extent};
  return solve_system(sys, s, rhs, sol);
}

Estimate estimate(const KrigingSolution& sol, const NeighbourList& list, const DataSet& data,
                  const Variogram& vg) {
  const std::int32_t nfound = list.NFOUND;
  float est = 0.0f, s1 = 0.0f, s2 = 0.0f;
  for (std::int32_t k = 1; k <= nfound; ++k) {
    const float w = sol.W[k - 1];
    est = add_product(est, w, data.value(list.CINDX[k]));
    s1 = add_product(s1, w, sol.RHS[k - 1]);
  }
  for (std::int32_t m = 1; m <= sol.NDRIFT; ++m)
    s2 = add_product(s2, sol.W[nfound + m - 1], sol.RHS[nfound + m - 1]);
  return {est, store((static_cast<ext>(vg.SILL) - s1) - s2)};
}

}  // namespace dk
