#include "kriging/solve.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/checked.h"
#include "base/float_quotient.h"

// The fast SOLVE is written once against Highway and compiled for every SIMD
// target it supports (this file is included again for each one); the best
// target the CPU has is chosen at run time. Every target does the same
// double-precision arithmetic, one rounding per multiply and per add (never
// a fused multiply-add), so the target changes nothing but the speed.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kriging/solve.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
// After Highway, for its vector forms.
#include "base/float_midpoints.h"

// The elimination of column c walks G column by column (k outer, rows inner)
// so that it runs along the column-major storage. Each update
// G(j, k) := G(L, k) * F(j) + G(j, k) reads only the pivot row L, which the
// step does not write, and F(j), which comes from column c, which the step
// does not write either; so every element receives exactly the same
// arithmetic as in row-by-row order, and the only fault the step can raise
// is an overflow on storing, whichever element meets it first.
//
// The fast path does that arithmetic in double, a vector of rows at a time.
// Both rounded values are the float nearest the exact one:
//   - G(L, k) * F(j) of two floats is exact in double as in extended, so
//     the sum is one rounding of the exact x = G(L, k) * F(j) + G(j, k);
//   - a quotient of floats is one rounding of the exact quotient;
// and rounding x first to 53 bits (double) or to 64 bits (extended) and then
// to float gives the same float unless the 53-bit value lands exactly on a
// midpoint between two floats (base/float_midpoints.h, fact 1). A midpoint
// that the double sum reached exactly is x itself, which the extended value
// holds too, and stays; any other midpoint, and a value near either end of
// the float range (a tiny non-zero one, where the midpoint test does not
// hold, or one near the top, which also covers the targets whose conversion
// to float saturates at the largest float instead of giving infinity), are
// done again in extended. Inputs that are not all finite take the reference
// loop.

#ifndef DK_KRIGING_SOLVE_SHARED
#define DK_KRIGING_SOLVE_SHARED
namespace dk {
namespace solve_detail {

// The constants of the elimination's check of its doubles (suspect_lanes),
// for the 32-bit halves of doubles in lanes 0, 1, 2, ... of a vector of any
// width: the low half of a double in the even lane.
static_assert(std::endian::native == std::endian::little,
              "the low half of a double is its even 32-bit lane");
inline constexpr std::int32_t kHighTop = 0x47d00000;     // 2^126: exponent 1023 + 126
inline constexpr std::int32_t kHighBottom = 0x38200000;  // 2^-125: exponent 1023 - 125
struct HalfTests {
  static constexpr int kLanes = 64;  // 2048 bits, the widest vectors Highway has
  alignas(64) std::int32_t add[kLanes];
  alignas(64) std::int32_t add_rounded[kLanes];  // add, for s + 2^28 (see eliminate_columns)
  alignas(64) std::int32_t mask[kLanes];
  alignas(64) std::int32_t bound[kLanes];
  // The bottom end alone (eliminate_columns, bounded): M and T with K 0.
  alignas(64) std::int32_t mask_bottom[kLanes];
  alignas(64) std::int32_t bound_bottom[kLanes];
};
constexpr HalfTests half_tests() {
  HalfTests t{};
  for (int i = 0; i < HalfTests::kLanes; i += 2) {
    t.add[i] = static_cast<std::int32_t>(kMidBits);
    t.add_rounded[i] = 0;
    t.mask[i] = static_cast<std::int32_t>(kMidMask);
    t.bound[i] = 1;
    t.add[i + 1] = -kHighTop;
    t.add_rounded[i + 1] = -kHighTop;
    t.mask[i + 1] = 0x7fffffff;
    t.bound[i + 1] =
        static_cast<std::int32_t>(0x80000000u - static_cast<std::uint32_t>(kHighTop - kHighBottom));
    t.mask_bottom[i] = t.mask[i];
    t.bound_bottom[i] = t.bound[i];
    t.mask_bottom[i + 1] = 0x7fffffff;
    t.bound_bottom[i + 1] = kHighBottom;
  }
  return t;
}
inline constexpr HalfTests kHalfTests = half_tests();

// Which rows may still be a pivot, in the two forms the pivot searches use:
// live[i] the bits of a float's magnitude (all but the sign) for a row i
// below n not yet a pivot, zero for the others; and the bits of taken, set
// for the others (held in a register: a vector load of a row's mask would
// wait for the small store that marked it). Room for every row of a column
// and a whole vector past it.
struct RowMasks {
  static constexpr std::int32_t kRows = 64;
  alignas(64) std::uint32_t live[kRows];
  std::uint64_t taken = 0;
  void take(std::int32_t row) {
    live[row] = 0;
    taken |= std::uint64_t{1} << row;
  }
};

// Per row i (of a vector of any width from any row of a column): the bit
// 2^i of a row set such as RowMasks::taken, and the bits 63 - i that order
// a pivot key (pivot_keys) by its row.
struct RowBits {
  alignas(64) std::uint64_t bit[RowMasks::kRows];
  alignas(64) std::int64_t order[RowMasks::kRows];
};
constexpr RowBits row_bits() {
  RowBits t{};
  for (std::int32_t i = 0; i < RowMasks::kRows; ++i) {
    t.bit[i] = std::uint64_t{1} << i;
    t.order[i] = 63 - i;
  }
  return t;
}
inline constexpr RowBits kRowBits = row_bits();
// The bits of a float's magnitude as a double.
inline constexpr std::int64_t kFloatMagnitude = 0x7fffffffe0000000;

// g[i] := gLk * F[i] + g[i] for one row of a column of doubles that hold
// floats: in double, or in extended where the double could round
// differently. Row i may be the pivot row, which this leaves as it was (see
// eliminate_columns).
inline void update_row(double* g, float gLk, const double* Fd, std::int32_t i) {
  // g[i] and Fd[i] are floats' values.
  g[i] = add_product(static_cast<float>(g[i]), gLk, static_cast<float>(Fd[i]));
}

// -(a / b) rounded to float; b is a non-zero finite float.
inline float multiplier(float a, float b) {
  const double q = -(static_cast<double>(a) / b);
  const float r = static_cast<float>(q);
  if (needs_extended(q, r)) [[unlikely]]
    return store(-divide(a, b));
  return r;
}

// The pivot of column c (entries gc[0..n-1]): the not-yet-used row of the
// largest magnitude, the lowest row among equals, never a zero. Records it
// in p(c) and marks it used; false when every unused row holds zero. The
// entries are floats, or doubles that hold floats' values (which compare as
// those floats do).
template <class T>
bool choose_pivot(Solver& ws, const T* gc, std::int32_t c, std::int32_t n) {
  T BIG = 0;
  bool found = false;
  for (std::int32_t k = 1; k <= n; ++k) {
    const T mag = std::fabs(gc[k - 1]);
    if (mag > BIG && !ws.used[k]) {
      ws.p[c] = k;
      BIG = mag;
      found = true;
    }
  }
  if (found) ws.used[ws.p[c]] = true;
  return found;
}

}  // namespace solve_detail
}  // namespace dk
#endif  // DK_KRIGING_SOLVE_SHARED

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace solve_detail;

using DF64 = hn::ScalableTag<double>;
using DF32 = hn::Rebind<float, DF64>;  // as many floats as doubles
using DU64 = hn::RebindToUnsigned<DF64>;
using DU32 = hn::RebindToUnsigned<DF32>;
using VF64 = hn::Vec<DF64>;
using VF32 = hn::Vec<DF32>;

// The slow paths below take each column's entry in the pivot row l from the
// column itself: the step leaves row l as it was (see eliminate_columns), so
// it holds the same bits whenever they read it.
//
// Rows j..end-1 of the m (at most 4) columns from g on, one element at a
// time.
HWY_NOINLINE void update_rows(double* g, std::int32_t l, const double* Fd, int m, std::int32_t j,
                              std::int32_t end) {
  float gL[4];
  for (int c = 0; c < m; ++c) gL[c] = static_cast<float>(g[c * kGLd + l]);  // a float's value
  for (std::int32_t i = j; i < end; ++i)
    for (int c = 0; c < m; ++c) update_row(g + c * kGLd, gL[c], Fd, i);
}

// The slow path of the vector of rows j..j+lanes-1 (all below n) of the m
// columns from g on, in which some element might round differently in
// double: column by column, a midpoint that the double sum reached exactly
// is taken as it is, and only a column with another suspect goes element by
// element. Kept out of line so that the fast loop keeps its registers.
HWY_NOINLINE void update_vector(double* g, std::int32_t l, const double* Fd, int m,
                                std::int32_t j) {
  float gL[4];
  for (int c = 0; c < m; ++c) gL[c] = static_cast<float>(g[c * kGLd + l]);  // a float's value
  const DF64 dd;
  const DF32 df;
  const VF64 f = hn::Load(dd, Fd + j);
  for (int c = 0; c < m; ++c) {
    double* const gc = g + c * kGLd;
    const VF64 p = hn::Mul(hn::Set(dd, static_cast<double>(gL[c])), f);
    const VF64 old = hn::Load(dd, gc + j);
    const VF64 d = hn::Add(p, old);
    const VF32 r = hn::DemoteTo(df, d);
    const VF64 b = hn::Sub(d, p);
    const VF64 error = hn::Add(hn::Sub(p, hn::Sub(d, b)), hn::Sub(old, b));
    const auto inexact = hn::RebindMask(DU64(), hn::Ne(error, hn::Zero(dd)));
    if (hn::AllFalse(DU64(), hn::And(OnMidpoints(d), inexact)) &&
        hn::AllFalse(DU32(), NearRangeEdges(df, r))) {
      hn::Store(hn::PromoteTo(dd, r), dd, gc + j);
    } else {
      const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
      for (std::int32_t i = j; i < j + lanes; ++i) update_row(gc, gL[c], Fd, i);
    }
  }
}

// needs_extended for two columns' vectors of rows (doubles s, their floats
// r): the lanes of either that might round differently, and whether any does.
#if HWY_TARGET == HWY_SCALAR
HWY_INLINE bool suspects(VF64 s0, VF64 s1, VF32 r0, VF32 r1) {
  return !hn::AllFalse(DU64(), hn::Or(OnMidpoints(s0), OnMidpoints(s1))) ||
         !hn::AllFalse(DU32(), hn::Or(NearRangeEdges(DF32(), r0), NearRangeEdges(DF32(), r1)));
}
HWY_INLINE bool either(bool a, bool b) { return a || b; }
HWY_INLINE bool any(bool a) { return a; }
#else
// The doubles are tested as they are, in their two 32-bit halves (the low
// one in the even lane), each half by (half + K) & M with constants of its
// own, which is below a bound T of its own exactly where the test fails;
// only whether any lane fails counts, so the lanes of several columns are
// joined by their minimum and one comparison ends them. All values stay
// below 2^31, so signed comparisons do.
//   - The low half holds the bits below float precision: (low + 2^28) &
//     kMidMask is 0 exactly when those bits are kMidBits (a midpoint); T 1.
//   - The high half holds the sign and the exponent: with h its other 31
//     bits, (high - E) & (2^31 - 1) is (h - E) mod 2^31, for E the bits of
//     2^126; it is below T = 2^31 - W, W the bits of 2^126 less those of
//     2^-125, exactly when |d| is at least 2^126 or below 2^-125. This
//     covers near_range_edge(r) of the float r = float(d): rounding is
//     monotonic and 2^-125 is a float, so |r| below 2^-125 has |d| below
//     it; and |r| of 2^127 or more needs |d| of at least the midpoint
//     2^127 - 2^102 under it. (Zeros are flagged too.)
using DI32W = hn::Repartition<std::int32_t, DF64>;
using VI32W = hn::Vec<DI32W>;
// The constants K, M and T, lane by lane, from kHalfTests.
HWY_INLINE VI32W half_constants(const std::int32_t* lanes) { return hn::Load(DI32W(), lanes); }
template <class V>
HWY_INLINE VI32W suspect_lanes(V s, VI32W add, VI32W mask) {
  return hn::And(hn::Add(hn::BitCast(DI32W(), s), add), mask);
}
#endif

// One column's vector of updated rows: gL * F + g in double.
HWY_INLINE VF64 column_sum(const double* g, VF64 vL, VF64 f) {
  return hn::Add(hn::Mul(vL, f), hn::LoadU(DF64(), g));
}

// The bits of the doubles s plus 2^28: with the 29 bits below float
// precision cleared, the magnitude rounded to the nearest float, halfway
// cases up, a carry into the exponent included. That is float(s) exactly
// wherever float(s) is normal and finite and s is no float midpoint (where
// ties to even could round down); the callers check both first.
HWY_INLINE hn::Vec<DU64> rounding_bits(VF64 s) {
  const DU64 du;
  return hn::Add(hn::BitCast(du, s), hn::Set(du, kMidBits));
}

using DI64 = hn::RebindToSigned<DF64>;
using VI64 = hn::Vec<DI64>;

// The next step's pivot search, folded into this step's pass over its
// column: each row i from j on that may be a pivot (bit i of live_rows set)
// gets the key |G(i)| with its last six bits 63 - i; the others zero.
// |G(i)| is the bits of the float's value as a double (exact, its last 29
// bits zero), which order as the magnitudes do, so the largest key is the
// largest magnitude at its lowest row, the pivot that choose_pivot picks,
// and a largest key below 2^6 leaves only zeros. The rows (below 56) fit in
// the six bits.
//
// The float's value comes from the rounding bits u of the double it is
// rounded from (rounding_bits), which is right wherever a pass whose keys
// count has checked every row (suspect_lanes: no midpoint, the float normal
// and below 2^126).
HWY_INLINE VI64 pivot_keys(hn::Vec<DU64> u, hn::Vec<DU64> live_rows, std::int32_t j) {
  const DI64 di;
  const DU64 du;
  const VI64 key =
      hn::OrAnd(hn::Load(di, kRowBits.order + j), hn::BitCast(di, u), hn::Set(di, kFloatMagnitude));
  const auto live = hn::RebindMask(di, hn::TestBit(live_rows, hn::Load(du, kRowBits.bit + j)));
  return hn::IfThenElseZero(live, key);
}

// The largest of the keys in every lane.
HWY_INLINE VI64 best_key(VI64 keys) { return hn::MaxOfLanes(DI64(), keys); }

// The pivot of column c from the largest of its rows' keys: records it and
// marks its row used; false when every live row holds zero.
bool pivot_from_keys(Solver& ws, VI64 best, std::int32_t c, RowMasks& rows) {
  const std::int64_t key = hn::GetLane(best);
  if (key < 64) return false;
  const auto row = static_cast<std::int32_t>(63 - (key & 63));
  ws.p[c] = row + 1;
  rows.take(row);
  return true;
}

// Rows 0..n-1 except l of the m (1 to 4) columns g, g + kGLd, ... (doubles
// holding floats): g[j] := gL * F[j] + g[j] rounded to float, with gL the
// column's entry in row l and Fd the multipliers F as doubles; the columns
// at once, sharing the loads of the multipliers and one test for all. Rows
// n..nv-1 are padding (F 0, G 1, which stays 1); F[l] is +0, so row l keeps
// its value without being put back: gL * +0 is a zero of gL's sign, gL
// itself is that row's entry, and adding a zero of its own sign to a finite
// value (zeros included) is exact, in double and in extended alike.
//
// The columns are held as doubles so that an update needs no conversion:
// the float nearest the sum s is had by integer steps on its bits
// (rounding_bits), and stored as a double again. The check that lets the
// double stand in for the extended sum (no midpoint, float(s) normal, the
// reference's store no overflow) is made on those rounding bits u, by the
// same halves test as the right-hand side's (suspect_lanes): u's low half
// is (s's low half + 2^28) mod 2^32, whose bits under kMidMask are 0
// exactly when s's are kMidBits (so its K is 0); its high half is that of
// the rounded value r, which the range test then bounds: |r| in [2^-125,
// 2^126), so r is a normal float, the float nearest s (no midpoint), hence
// float(s), and no overflow.
// (Scalable vectors cannot be array elements: the columns are spelled out.)
// With search, also the largest pivot key of column 0's updated rows (taken
// from RowMasks); fast stays true only when every row was done in the pass
// itself (no slow path rewrote one after its key was taken).
//
// With bounded, the step is known to make no sum of magnitude 2^125 or more
// (StepBound), so that the range test keeps only its bottom end: the high
// half is tested by h & (2^31 - 1) below the bits of 2^-125, and the low
// half's test is the same as before (its K was 0 anyway), which spares the
// add of the constants K in every element.
template <int m, bool search = false, bool bounded = false>
HWY_INLINE VI64 eliminate_columns(double* g, const double* Fd, std::int32_t n, std::int32_t nv,
                                  std::int32_t l, std::uint64_t taken = 0, bool* fast = nullptr) {
  static_assert(m >= 1 && m <= 4);
  const DF64 dd;
  const DI64 di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
  // The pivot row's entries at fixed distances from one address.
  const double* const gl = g + l;
  auto pivot_row = [&](int c) { return hn::Set(dd, gl[(c < m ? c : 0) * kGLd]); };
  const VF64 v0 = pivot_row(0), v1 = pivot_row(1), v2 = pivot_row(2), v3 = pivot_row(3);
  double* const g0 = g;
  double* const g1 = g + (m > 1 ? 1 : 0) * kGLd;
  double* const g2 = g + (m > 2 ? 2 : 0) * kGLd;
  double* const g3 = g + (m > 3 ? 3 : 0) * kGLd;
  VI64 keys = hn::Zero(di);
  const auto live_rows = hn::Set(DU64(), ~taken);
#if HWY_TARGET != HWY_SCALAR
  const VI32W add = half_constants(kHalfTests.add_rounded);
  const VI32W mask = half_constants(bounded ? kHalfTests.mask_bottom : kHalfTests.mask);
  const VI32W bound = half_constants(bounded ? kHalfTests.bound_bottom : kHalfTests.bound);
  const DU64 du;
  const auto kept = hn::Set(du, ~kMidMask);
#endif
  bool slow = false;
  std::int32_t j = 0;
  for (; j < nv; j += lanes) {
    const VF64 f = hn::Load(dd, Fd + j);
    // Columns beyond m repeat the last: the same test, nothing stored.
    const VF64 s0 = column_sum(g0 + j, v0, f);
    const VF64 s1 = m > 1 ? column_sum(g1 + j, v1, f) : s0;
    const VF64 s2 = m > 2 ? column_sum(g2 + j, v2, f) : s1;
    const VF64 s3 = m > 3 ? column_sum(g3 + j, v3, f) : s2;
    const auto u0 = rounding_bits(s0);
    if (search) {
      keys = hn::Max(keys, pivot_keys(u0, live_rows, j));
    }
#if HWY_TARGET == HWY_SCALAR
    const DF32 df;
    const VF32 r0 = hn::DemoteTo(df, s0);
    const VF32 r1 = m > 1 ? hn::DemoteTo(df, s1) : r0;
    const VF32 r2 = m > 2 ? hn::DemoteTo(df, s2) : r1;
    const VF32 r3 = m > 3 ? hn::DemoteTo(df, s3) : r2;
    const bool suspect = m > 2 ? either(suspects(s0, s1, r0, r1), suspects(s2, s3, r2, r3))
                               : suspects(s0, s1, r0, r1);
#else
    const auto u1 = m > 1 ? rounding_bits(s1) : u0;
    const auto u2 = m > 2 ? rounding_bits(s2) : u1;
    const auto u3 = m > 3 ? rounding_bits(s3) : u2;
    // Columns beyond m repeat the last, which the minimum leaves as it is.
    auto test = [&](hn::Vec<DU64> u) {
      return bounded ? hn::And(hn::BitCast(DI32W(), u), mask) : suspect_lanes(u, add, mask);
    };
    VI32W z = test(u0);
    if (m > 1) z = hn::Min(z, test(u1));
    if (m > 2) z = hn::Min(z, test(u2));
    if (m > 3) z = hn::Min(z, test(u3));
    const bool suspect = !hn::AllFalse(DI32W(), hn::Lt(z, bound));
#endif
    if (HWY_UNLIKELY(suspect)) {
      slow = true;
      if (j + lanes <= n) update_vector(g, l, Fd, m, j);
      else update_rows(g, l, Fd, m, j, n);  // the padding rows stay as they are
      continue;
    }
#if HWY_TARGET == HWY_SCALAR
    hn::StoreU(hn::PromoteTo(dd, r0), dd, g0 + j);
    if (m > 1) hn::StoreU(hn::PromoteTo(dd, r1), dd, g1 + j);
    if (m > 2) hn::StoreU(hn::PromoteTo(dd, r2), dd, g2 + j);
    if (m > 3) hn::StoreU(hn::PromoteTo(dd, r3), dd, g3 + j);
#else
    hn::StoreU(hn::BitCast(dd, hn::And(u0, kept)), dd, g0 + j);
    if (m > 1) hn::StoreU(hn::BitCast(dd, hn::And(u1, kept)), dd, g1 + j);
    if (m > 2) hn::StoreU(hn::BitCast(dd, hn::And(u2, kept)), dd, g2 + j);
    if (m > 3) hn::StoreU(hn::BitCast(dd, hn::And(u3, kept)), dd, g3 + j);
#endif
  }
  if (j < n) {  // rows beyond the last whole vector
    slow = true;
    update_rows(g, l, Fd, m, j, n);
  }
  if (search) *fast = !slow;
  return keys;
}

#if HWY_TARGET != HWY_SCALAR && !HWY_HAVE_SCALABLE
// The right-hand side g (rows in K whole vectors, padded as promote_column()
// leaves them) carried through steps 1..n of a kept elimination (pivot rows
// p, multipliers from Fd, step doubles apart), its rows held in registers as
// the doubles of their floats from step to step: each step is the update of
// eliminate_columns, with no conversion to float and back on the chain from
// one step's pivot row to the next. The float nearest a double s is its
// magnitude plus 2^28 with the 29 bits below float precision cleared
// (halfway cases up) wherever the float is normal and s no float midpoint,
// which the step's check (suspect_lanes) has made sure of for every row, and
// then it is the float of the extended sum as well (see eliminate_columns).
// Where the check fails, g gets the values before that step, and the step
// returned is the one to go on from; n + 1 when all are done.
template <int K>
std::int32_t carry_rhs(double* g, const double* Fd, const std::int32_t* p, std::int32_t n,
                       std::int32_t step) {
  const DF64 dd;
  const DU64 du;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
  HWY_ALIGN double rows[K * HWY_MAX_BYTES / sizeof(double)];
  VF64 r[K];
  for (int k = 0; k < K; ++k) {
    r[k] = hn::LoadU(dd, g + k * lanes);
    hn::Store(r[k], dd, rows + k * lanes);
  }
  const VI32W add = half_constants(kHalfTests.add), mask = half_constants(kHalfTests.mask);
  const VI32W bound = half_constants(kHalfTests.bound);
  const auto half = hn::Set(du, kMidBits);
  const auto kept = hn::Set(du, ~kMidMask);
  std::int32_t c = 1;
  for (; c <= n; ++c, Fd += step) {
    const VF64 vL = hn::Set(dd, rows[p[c] - 1]);
    VF64 t[K];
    VI32W z = hn::Set(DI32W(), 0x7fffffff);
    for (int k = 0; k < K; ++k) {
      t[k] = hn::Add(hn::Mul(vL, hn::Load(dd, Fd + k * lanes)), r[k]);
      z = hn::Min(z, suspect_lanes(t[k], add, mask));
    }
    if (HWY_UNLIKELY(!hn::AllFalse(DI32W(), hn::Lt(z, bound)))) break;
    for (int k = 0; k < K; ++k) {
      r[k] = hn::BitCast(dd, hn::And(hn::Add(hn::BitCast(du, t[k]), half), kept));
      hn::Store(r[k], dd, rows + k * lanes);
    }
  }
  for (int k = 0; k < K; ++k) hn::StoreU(r[k], dd, g + k * lanes);
  return c;
}

// carry_rhs for a right-hand side of nv rows (n of them real); step 1 when
// its rows do not fit (the caller does every step).
std::int32_t carry_rhs_rows(double* g, const double* Fd, const std::int32_t* p, std::int32_t n,
                            std::int32_t nv, std::int32_t step) {
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(DF64()));
  if (nv < n) return 1;
  switch (nv / lanes) {
    case 1: return carry_rhs<1>(g, Fd, p, n, step);
    case 2: return carry_rhs<2>(g, Fd, p, n, step);
    case 3: return carry_rhs<3>(g, Fd, p, n, step);
    case 4: return carry_rhs<4>(g, Fd, p, n, step);
    case 5: return carry_rhs<5>(g, Fd, p, n, step);
    case 6: return carry_rhs<6>(g, Fd, p, n, step);
    case 7: return carry_rhs<7>(g, Fd, p, n, step);
    default: return 1;
  }
}
#else
std::int32_t carry_rhs_rows(double*, const double*, const std::int32_t*, std::int32_t, std::int32_t,
                            std::int32_t) {
  return 1;
}
#endif

// The largest magnitude among the n multipliers of a step (Fd, as
// multipliers() leaves them).
double largest_multiplier(const double* Fd, std::int32_t n) {
  double big = 0;
  for (std::int32_t i = 0; i < n; ++i) big = std::fabs(Fd[i]) > big ? std::fabs(Fd[i]) : big;
  return big;
}

// The multipliers F(j) = -(G(j, c) / G(L, c)) of rows 0..n-1, as doubles,
// into Fd; 0 for row l and the padding rows n..nv-1, in the same vector
// stores (the next step's loads of whole vectors then take them from those
// stores, where a smaller store on top of one would make them wait). The
// scalar target goes through F, which has room for a whole vector from row
// n.
//
// A quotient of two floats is never a float midpoint, nor within 2^-49 of
// one relative to its size unless it is one: with a = A 2^p, b = B 2^q and a
// midpoint m = K 2^r (A, B below 2^24, K odd below 2^25), a - b m is a
// non-zero multiple of 2^(q+r), so |a/b - m| >= m / (B K). Rounding the
// quotient to 64 bits first therefore cannot move it across a midpoint, and
// the float division, one rounding of the exact quotient, gives the float
// of the extended one wherever that is a normal float away from the top of
// the range; elsewhere the extended division decides, for the whole column.
// The range test takes every lane of the vectors, the padding rows' ones
// (-1 / pivot) and whatever the storage holds past them too: a lane flagged
// needlessly only sends the column to the extended division, which gives
// the same floats.
//
// Returns a bound on the multipliers' magnitudes for StepBound: the largest
// of them, or of every lane the vectors took (the padding rows' -1 / pivot
// and whatever lies past them too: a larger bound, an infinity or a NaN only
// sends steps to the whole range test).
HWY_INLINE double multipliers(const double* gc, std::int32_t n, [[maybe_unused]] std::int32_t nv,
                              std::int32_t l, [[maybe_unused]] float* F, double* Fd) {
  const auto pivot = static_cast<float>(gc[l]);  // the column holds floats' values
#if HWY_TARGET != HWY_SCALAR
  // Vectors of as many floats as the doubles they give, from vectors of the
  // column loaded as the elimination stored them (a wider load would wait
  // for two stores to reach the cache instead of taking the values from
  // them); the conversion to float is exact.
  const DF64 dd;
  const DF32 df;
  const DU32 du;
  const DU64 du64;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
  // Dividing by -pivot gives -(a / pivot) bit for bit: the rounding to
  // nearest is the same for either sign.
  const auto negative = hn::Neg(hn::Set(df, pivot));
  // Rows whose multiplier is not 0: all but l and those from n on (below
  // 64: rows from n up to a vector past it).
  const auto kept_rows = hn::Set(du64, ~((std::uint64_t{1} << l) | (~std::uint64_t{0} << n)));
  // The range tests as lanes that are zero where a quotient fails (as
  // near_range_edge()), joined by their unsigned minimum.
  auto clear = hn::Set(du, kExpTop);
  auto most = hn::Zero(du);  // the largest magnitude, as the bits of floats
  std::int32_t j = 0;
  // Whole vectors while they stay inside the column's storage. The last
  // vector's doubles may reach past row nv, into the next step's
  // multipliers, which that step writes afresh (Fd has room for any vector
  // width past the last step's).
  const std::int32_t whole = n < kGLd - lanes + 1 ? n : kGLd - lanes + 1;
  for (; j < whole; j += lanes) {
    const auto q = hn::Div(hn::DemoteTo(df, hn::LoadU(dd, gc + j)), negative);
    clear = hn::Min(
        clear, hn::And(hn::Add(hn::BitCast(du, q), hn::Set(du, kExpTwo)), hn::Set(du, kExpTop)));
    most = hn::Max(most, hn::And(hn::BitCast(du, q), hn::Set(du, 0x7fffffff)));
    const auto kept = hn::RebindMask(dd, hn::TestBit(kept_rows, hn::Load(du64, kRowBits.bit + j)));
    hn::Store(hn::IfThenElseZero(kept, hn::PromoteTo(dd, q)), dd, Fd + j);
  }
  // The vectors reach row nv at least: nv is a multiple of lanes no larger
  // than n rounded up to one, or than kGLd (the multiples of lanes from
  // whole on), so the padding rows are all zero.
  if (HWY_UNLIKELY(!hn::AllFalse(du, hn::Eq(clear, hn::Zero(du))))) j = 0;
  if (HWY_UNLIKELY(j < n)) {
    for (; j < n; ++j) Fd[j] = multiplier(static_cast<float>(gc[j]), pivot);
    Fd[l] = 0.0;
    return largest_multiplier(Fd, n);
  }
  // The lanes' magnitudes are floats': an unsigned maximum of their bits is
  // the largest of them (a NaN above every other).
  return std::bit_cast<float>(hn::GetLane(hn::MaxOfLanes(du, most)));
#else
  const hn::ScalableTag<float> df;
  const hn::RebindToUnsigned<decltype(df)> du;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  const auto vp = hn::Set(df, pivot);
  std::int32_t j = 0;
  for (; j < n && j + lanes <= kGLd; j += lanes) {  // rows below n only: one lane
    const auto q = hn::Neg(hn::Div(hn::Set(df, static_cast<float>(gc[j])), vp));
    hn::StoreU(q, df, F + j);
    if (HWY_UNLIKELY(!hn::AllFalse(du, NearRangeEdges(df, q)))) {
      const std::int32_t end = j + lanes < n ? j + lanes : n;
      for (std::int32_t i = j; i < end; ++i)
        if (i != l) F[i] = store(-divide(static_cast<float>(gc[i]), pivot));
    }
  }
  for (; j < n; ++j) F[j] = j != l ? multiplier(static_cast<float>(gc[j]), pivot) : 0.0f;
  // Padding rows n..nv-1: one vector of zeros, for which F has room.
  hn::StoreU(hn::Zero(df), df, F + n);
  F[l] = 0.0f;
  const DF64 dd;
  const DF32 df32;
  const auto dlanes = static_cast<std::int32_t>(hn::Lanes(dd));
  std::int32_t i = 0;
  for (; i < nv; i += dlanes) hn::Store(hn::PromoteTo(dd, hn::LoadU(df32, F + i)), dd, Fd + i);
  for (; i < n; ++i) Fd[i] = F[i];
  return largest_multiplier(Fd, n);
#endif
}

// The pivot of column c (entries gc[0..n-1]) as choose_pivot picks it, a
// vector of rows at a time: the largest magnitude among the rows not yet
// used (RowMasks::live), then the first row holding it; none when that
// largest magnitude is zero. Where whole vectors would
// leave the column, choose_pivot decides, keeping ws.used.
bool choose_pivot_fast(Solver& ws, const double* gc, std::int32_t c, std::int32_t n,
                       RowMasks& rows) {
  const DF64 dd;
  const DF32 df;
  const DU32 du;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  if (n + lanes > kGLd) return choose_pivot(ws, gc, c, n);
  // The column's doubles hold floats: converting them is exact.
  auto magnitude = [&](std::int32_t j) {
    return hn::And(hn::BitCast(du, hn::DemoteTo(df, hn::LoadU(dd, gc + j))),
                   hn::Load(du, rows.live + j));
  };
  auto most = hn::Zero(du);
  // Magnitudes of finite floats order as their bits do.
  for (std::int32_t j = 0; j < n; j += lanes) most = hn::Max(most, magnitude(j));
  // The largest in every lane, as the reduction leaves it.
  const auto big = hn::MaxOfLanes(du, most);
  if (hn::GetLane(big) == 0) return false;
  for (std::int32_t j = 0;; j += lanes) {
    const std::intptr_t k = hn::FindFirstTrue(du, hn::Eq(magnitude(j), big));
    if (k >= 0) {
      const std::int32_t row = j + static_cast<std::int32_t>(k);
      ws.p[c] = row + 1;
      rows.take(row);
      return true;
    }
  }
}

// The row masks of a system of order n: every row below n may be a pivot.
void reset_rows(RowMasks& rows, std::int32_t n) {
  const hn::ScalableTag<std::int32_t> di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(di));
  std::int32_t i = 0;
  for (; i + lanes <= RowMasks::kRows; i += lanes) {
    const auto below = hn::Lt(hn::Iota(di, i), hn::Set(di, n));
    hn::Store(hn::BitCast(hn::RebindToUnsigned<decltype(di)>(),
                          hn::IfThenElseZero(below, hn::Set(di, 0x7fffffff))),
              hn::RebindToUnsigned<decltype(di)>(), rows.live + i);
  }
  for (; i < RowMasks::kRows; ++i) rows.live[i] = i < n ? 0x7fffffffu : 0;
  rows.taken = ~std::uint64_t{0} << n;  // n is below 64
}

// The largest magnitude of the floats seen, as integers (which order as the
// magnitudes do, the infinities and NaNs above every finite float), in
// every lane.
using DI32H = hn::RebindToSigned<DF32>;
using VI32H = hn::Vec<DI32H>;

// Whether the floats of which promote_column() kept the largest magnitude
// in most (and, in finite, whether those it took one at a time were) are
// all finite.
HWY_INLINE bool all_finite(VI32H most, bool finite) {
  return finite && hn::AllTrue(DI32H(), hn::Lt(most, hn::Set(DI32H(), 0x7f800000)));
}

// The m floats of src to dst as doubles and, unless it is null, to dst2 as
// they are, with rows m..nv-1 of dst set to 1 (one vector where it stays
// inside the column; rows from nv on are never read); their largest
// magnitude joins most, and finite turns false for a value not finite that
// is taken on its own.
HWY_INLINE void promote_column(double* dst, float* dst2, const float* src, std::int32_t m,
                               std::int32_t nv, VI32H& most, bool& finite) {
  const DF64 dd;
  const DF32 df;
  const DI32H di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
  const auto magnitude = hn::Set(di, 0x7fffffff);
  auto copy = [&](std::int32_t i) {
    const auto v = hn::LoadU(df, src + i);
    hn::StoreU(hn::PromoteTo(dd, v), dd, dst + i);
    if (dst2) hn::StoreU(v, df, dst2 + i);
    most = hn::Max(most, hn::And(hn::BitCast(di, v), magnitude));
  };
  std::int32_t i = 0;
  for (; i + lanes <= m; i += lanes) copy(i);
  if (i < m && i > 0) {  // the last whole vector, overlapping the one before
    copy(m - lanes);
    i = m;
  }
  for (; i < m; ++i) {  // fewer than one vector in all
    dst[i] = src[i];
    if (dst2) dst2[i] = src[i];
    finite = finite && std::isfinite(src[i]);
    most = hn::Max(
        most,
        hn::Set(di, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(src[i]) & 0x7fffffffu)));
  }
  if (m + lanes <= kGLd) hn::StoreU(hn::Set(dd, 1.0), dd, dst + m);
  else
    for (i = m; i < nv; ++i) dst[i] = 1.0;
}

// The n columns of A (leading dimension kLd) to G (as doubles) and to kept,
// and b to column n + 1 of G, each padded as promote_column() does, with
// the largest magnitude among them in largest; false when some value is not
// finite.
HWY_INLINE bool copy_system(double* G, float* kept, const float* A, const float* b, std::int32_t n,
                            std::int32_t nv, float& largest) {
  VI32H most = hn::Zero(DI32H());
  bool finite = true;
  for (std::int32_t j = 0; j < n; ++j)
    promote_column(G + j * kGLd, kept + j * kLd, A + j * kLd, n, nv, most, finite);
  promote_column(G + n * kGLd, nullptr, b, n, nv, most, finite);
  largest = std::bit_cast<float>(hn::GetLane(hn::MaxOfLanes(DI32H(), most)));
  return all_finite(most, finite);
}

// A bound on the magnitudes of every element that the elimination still
// reads or writes (the columns from the next step's on, their padding rows'
// 1 included), step by step, so that a step known to stay well inside the
// float range can leave out the top end of its range test
// (eliminate_columns, bounded).
//
// Before step 1 the bound is the largest magnitude of the system (at least
// 1 for the padding rows, which hold 1 and keep it: their multipliers are
// 0). If every such element is at most B before step c, whose multipliers
// are at most Fmax, each exact sum x = G(L, k) F(j) + G(j, k) of the step
// has |x| <= B (1 + Fmax); its double s and the float r of s (or of the
// extended sum, where a slow path decides) are within a factor 1 + 2^-23 of
// x, and the elements that the step leaves keep their magnitudes. So
// B' = B (1 + Fmax) (1 + 2^-22), worked out in double (three roundings to
// nearest, each losing at most a factor 1 - 2^-53, which 2^-22 over 2^-23
// more than makes up), bounds every element after the step and every sum
// of the step. While B' is below 2^125 no sum of the step reaches 2^125,
// nor does its float, so |r| < 2^126 holds for every element without being
// tested. (An infinite or NaN bound fails the comparison: the whole test
// then decides, as it does for every step after.)
struct StepBound {
  double B;
  // Whether the next step, of multipliers at most Fmax in magnitude, stays
  // below 2^125; to be asked once per step, in step order.
  bool next(double Fmax) {
    B = B * (1.0 + Fmax) * (1.0 + 0x1p-22);
    return B < 0x1p125;
  }
};

// Rows 0..n-1 of columns from..to (from 0) of Gd, doubles holding floats,
// to G as those floats.
HWY_INLINE void demote_columns(float* G, const double* Gd, std::int32_t from, std::int32_t to,
                               std::int32_t n) {
  const DF64 dd;
  const DF32 df;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
  for (std::int32_t j = from; j <= to; ++j) {
    float* const g = G + j * kGLd;
    const double* const gd = Gd + j * kGLd;
    std::int32_t i = 0;
    for (; i + lanes <= n; i += lanes)
      hn::StoreU(hn::DemoteTo(df, hn::LoadU(dd, gd + i)), df, g + i);
    if (i < n && i > 0) {  // the last whole vector, overlapping the one before
      hn::StoreU(hn::DemoteTo(df, hn::LoadU(dd, gd + n - lanes)), df, g + n - lanes);
      i = n;
    }
    for (; i < n; ++i) g[i] = static_cast<float>(gd[i]);
  }
}

// s(c) = G(p(c), n + 1) / G(p(c), c) for c = 1..n as float_quotient() gives
// it, a vector of unknowns at a time: both operands gathered from G, and the
// extended division only for a lane whose float might differ.
void solutions(const Solver& ws, const float* G, float* s, std::int32_t n) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  const float* rhs = G + n * kGLd;
  const auto across = hn::Mul(hn::Iota(di, 0), hn::Set(di, kGLd));  // column c0 + i at i kGLd
  HWY_ALIGN float out[kMaxUnknowns + HWY_MAX_BYTES / sizeof(float)];
  for (std::int32_t c0 = 0; c0 < n; c0 += lanes) {
    // Lanes from unknown n on read row 0 of column 1.
    const auto inside = hn::FirstN(di, static_cast<std::size_t>(n - c0));
    const auto row =
        hn::IfThenElseZero(inside, hn::Sub(hn::LoadU(di, ws.p.data() + 1 + c0), hn::Set(di, 1)));
    const auto at =
        hn::IfThenElseZero(inside, hn::Add(row, hn::Add(across, hn::Set(di, c0 * kGLd))));
    const auto q = hn::Div(hn::GatherIndex(df, rhs, row), hn::GatherIndex(df, G, at));
    hn::Store(q, df, out + c0);
    const hn::RebindToUnsigned<decltype(df)> du;
    if (HWY_UNLIKELY(
            !hn::AllFalse(du, hn::And(hn::RebindMask(du, inside), NearRangeEdges(df, q))))) {
      const std::int32_t end = c0 + lanes < n ? c0 + lanes : n;
      for (std::int32_t c = c0; c < end; ++c) {
        const std::int32_t l = ws.p[c + 1] - 1;
        out[c] = float_quotient(rhs[l], G[c * kGLd + l]);
      }
    }
  }
  std::memcpy(s, out, static_cast<std::size_t>(n) * sizeof(float));
}

}  // namespace

std::int64_t Target() { return HWY_TARGET; }

// True when the n columns of A (leading dimension kLd) hold the bits of
// those of kept; stops at the first column that differs.
bool same_columns(const float* kept, const float* A, std::int32_t n) {
  const hn::ScalableTag<float> df;
  const hn::RebindToUnsigned<decltype(df)> du;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  for (std::int32_t j = 0; j < n; ++j) {
    const float* a = A + j * kLd;
    const float* k = kept + j * kLd;
    auto differ = hn::Zero(du);
    auto compare = [&](std::int32_t i) {
      differ = hn::Or(differ, hn::Xor(hn::BitCast(du, hn::LoadU(df, a + i)),
                                      hn::BitCast(du, hn::LoadU(df, k + i))));
    };
    std::int32_t i = 0;
    for (; i + lanes <= n; i += lanes) compare(i);
    if (i < n && i > 0) {  // the last whole vector, overlapping the one before
      compare(n - lanes);
      i = n;
    }
    if (!hn::AllTrue(du, hn::Eq(differ, hn::Zero(du)))) return false;
    for (; i < n; ++i)  // fewer than one vector in all
      if (std::memcmp(&a[i], &k[i], sizeof(float)) != 0) return false;
  }
  return true;
}

bool SolveFast(Solver& ws, const float* A, const float* b, float* s, std::int32_t n) {
  if (n <= 0) return true;
  float* const G = ws.G.data();
  // The elimination works on the doubles; G gets their floats at the end.
  double* const Gd = ws.Gd.data();
  auto col = [Gd](std::int32_t j) { return Gd + (j - 1) * kGLd; };

  // Rows in whole vectors, padded where the column has room.
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(DF64()));
  std::int32_t nv = (n + lanes - 1) / lanes * lanes;
  if (nv > kGLd) nv = n - n % lanes;
  // The multipliers of each step: n of them, in whole aligned vectors.
  const std::int32_t step = (n + lanes - 1) / lanes * lanes;

  // The matrix of the last system again: columns 1..n of G (and of Gd)
  // still hold the end of its elimination, and only the right-hand side is
  // carried through. (Otherwise the matrix is kept below; it counts once
  // kept_n says so.)
  if (ws.kept_n == n && ws.kept_rows == nv && same_columns(ws.kept_A.data(), A, n)) {
    double* g = col(n + 1);
    VI32H most = hn::Zero(DI32H());
    bool finite = true;
    promote_column(g, nullptr, b, n, nv, most, finite);
    if (all_finite(most, finite)) {
      const std::int32_t from = carry_rhs_rows(g, ws.kept_Fd.data(), ws.p.data(), n, nv, step);
      for (std::int32_t c = from; c <= n; ++c)
        eliminate_columns<1>(g, ws.kept_Fd.data() + (c - 1) * step, n, nv, ws.p[c] - 1);
      demote_columns(G, Gd, n, n, n);
      solutions(ws, G, s, n);
      return true;
    }
  }
  ws.kept_n = 0;

  float largest = 0;
  if (!copy_system(Gd, ws.kept_A.data(), A, b, n, nv, largest))
    return SOLVE_reference(ws, A, b, s, n);
  StepBound bound{largest > 1.0f ? largest : 1.0};
  RowMasks rows;
  reset_rows(rows, n);
  // Where whole vectors of floats would leave a column, choose_pivot decides
  // every pivot, keeping ws.used.
  const bool keyed = n + static_cast<std::int32_t>(hn::Lanes(DF32())) <= kGLd;
  if (!keyed)
    for (std::int32_t i = 1; i <= n; ++i) ws.used[i] = false;

  // With finite inputs every value stays finite: a pivot is non-zero, and
  // an overflow ends the run where it happens.
  HWY_ALIGN float F[kMaxUnknowns + HWY_MAX_BYTES / sizeof(float)];
  auto multipliers_of = [&](std::int32_t c) { return ws.kept_Fd.data() + (c - 1) * step; };
  // Each step first finishes column c + 1 and prepares the next step from it
  // (its pivot and multipliers), then updates its other columns: the next
  // step's pivot search and divisions, the chain on which every step waits,
  // overlap the rest of this step. The steps touch disjoint columns, so
  // every element gets the same arithmetic as in step order; the only fault
  // either can raise is an overflow, whichever meets it first, and a
  // singular next column counts only once this step has finished without one.
  if (!choose_pivot_fast(ws, col(1), 1, n, rows)) return false;  // singular
  double Fmax = multipliers(col(1), n, nv, ws.p[1] - 1, F, multipliers_of(1));
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::int32_t l = ws.p[c] - 1;
    const double* const Fd = multipliers_of(c);
    const bool bounded = bound.next(Fmax);
    if (c == n) {
      if (bounded) eliminate_columns<1, false, true>(col(n + 1), Fd, n, nv, l);
      else eliminate_columns<1>(col(n + 1), Fd, n, nv, l);
      break;
    }
    // The first group takes the columns beyond whole groups of four, so that
    // the rest of the step is whole groups.
    const std::int32_t m = (n + 1 - c) % 4 != 0 ? (n + 1 - c) % 4 : 4;
    // The first group: columns c + 1 (the next step's pivot column) on, and
    // that column's pivot; next is false when it is singular.
    const std::int32_t next_col = c + 1;
    bool fast = false;
    VI64 keys;
    auto first_group = [&]<bool B>() {
      switch (m) {
        case 4:
          return eliminate_columns<4, true, B>(col(next_col), Fd, n, nv, l, rows.taken, &fast);
        case 3:
          return eliminate_columns<3, true, B>(col(next_col), Fd, n, nv, l, rows.taken, &fast);
        case 2:
          return eliminate_columns<2, true, B>(col(next_col), Fd, n, nv, l, rows.taken, &fast);
        default:
          return eliminate_columns<1, true, B>(col(next_col), Fd, n, nv, l, rows.taken, &fast);
      }
    };
    keys = bounded ? first_group.template operator()<true>()
                   : first_group.template operator()<false>();
    const bool next = keyed && fast ? pivot_from_keys(ws, best_key(keys), next_col, rows)
                                    : choose_pivot_fast(ws, col(next_col), next_col, n, rows);
    if (next)
      Fmax = multipliers(col(next_col), n, nv, ws.p[next_col] - 1, F, multipliers_of(next_col));
    if (bounded)
      for (std::int32_t k = c + 1 + m; k <= n + 1; k += 4)
        eliminate_columns<4, false, true>(col(k), Fd, n, nv, l);
    else
      for (std::int32_t k = c + 1 + m; k <= n + 1; k += 4)
        eliminate_columns<4>(col(k), Fd, n, nv, l);
    if (!next) return false;  // singular
  }

  demote_columns(G, Gd, 0, n, n);
  solutions(ws, G, s, n);
  ws.kept_n = n;
  ws.kept_rows = nv;
  return true;
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dk {

HWY_EXPORT(SolveFast);
HWY_EXPORT(Target);

// Gauss-Jordan elimination with the largest not-yet-used pivot of each column,
// recording the pivot row instead of exchanging rows.
bool SOLVE_reference(Solver& ws, const float* A, const float* b, float* s, std::int32_t n) {
  ws.kept_n = 0;  // G is rewritten
  float* const G = ws.G.data();
  // Columns are addressed from their element 0: col(j)[i - 1] = G(i, j).
  auto col = [G](std::int32_t j) { return G + (j - 1) * kGLd; };

  for (std::int32_t i = 1; i <= n; ++i) ws.used[i] = false;
  for (std::int32_t j = 1; j <= n; ++j) {
    const float* a = A + (j - 1) * kLd;
    float* g = col(j);
    for (std::int32_t i = 0; i < n; ++i) g[i] = a[i];
  }
  {
    float* g = col(n + 1);
    for (std::int32_t i = 0; i < n; ++i) g[i] = b[i];
  }

  float F[kMaxUnknowns];
  for (std::int32_t c = 1; c <= n; ++c) {
    const float* gc = col(c);
    if (!solve_detail::choose_pivot(ws, gc, c, n)) return false;  // singular
    const std::int32_t L = ws.p[c];

    // Row and multiplier indices below run from 0 (row r at r - 1).
    const std::int32_t l = L - 1;
    const ext pivot = gc[l];
    for (std::int32_t j = 0; j < n; ++j)
      if (j != l) F[j] = store(-divide(gc[j], pivot));
    for (std::int32_t k = c + 1; k <= n + 1; ++k) {
      float* gk = col(k);
      const ext gLk = gk[l];
      for (std::int32_t j = 0; j < l; ++j) gk[j] = store(gLk * F[j] + gk[j]);
      for (std::int32_t j = l + 1; j < n; ++j) gk[j] = store(gLk * F[j] + gk[j]);
    }
  }

  const float* rhs = col(n + 1);
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::int32_t l = ws.p[c] - 1;
    s[c - 1] = store(divide(rhs[l], col(c)[l]));
  }
  return true;
}

bool SOLVE(Solver& ws, const float* A, const float* b, float* s, std::int32_t n) {
  return HWY_DYNAMIC_DISPATCH(SolveFast)(ws, A, b, s, n);
}

std::int64_t solve_simd_target() { return HWY_DYNAMIC_DISPATCH(Target)(); }

}  // namespace dk
#endif  // HWY_ONCE
