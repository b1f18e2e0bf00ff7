#include "kriging/solve.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "base/checked.h"

namespace dk {
namespace {

// The elimination of column c walks G column by column (k outer, rows inner)
// so that it runs along the column-major storage. Each update
// G(j, k) := G(L, k) * F(j) + G(j, k) reads only the pivot row L, which the
// step does not write, and F(j), which comes from column c, which the step
// does not write either; so every element receives exactly the same
// arithmetic as in row-by-row order, and the only fault the step can raise
// is an overflow on storing, whichever element meets it first.
//
// The fast path does that arithmetic in double, two rows to an SSE2
// register. Both rounded values are the float nearest the exact one:
//   - G(L, k) * F(j) of two floats is exact in double as in extended, so
//     the sum is one rounding of the exact x = G(L, k) * F(j) + G(j, k);
//   - a quotient of floats is one rounding of the exact quotient;
// and rounding x first to 53 bits (double) or to 64 bits (extended) and then
// to float gives the same float unless the 53-bit value lands exactly on a
// midpoint between two floats: the 64-bit grid refines the 53-bit one, so a
// 64-bit value on a midpoint would make the 53-bit value that midpoint too,
// and otherwise both lie on the same side of every midpoint as x. Such a
// midpoint, and a tiny non-zero value where the midpoint test below does not
// hold (below the smallest normal float), are done again in extended.
// Inputs that are not all finite take the reference loop.

constexpr std::uint64_t kMidMask = (std::uint64_t{1} << 29) - 1;  // bits below float precision
constexpr std::uint64_t kMidBits = std::uint64_t{1} << 28;        // ... of a float midpoint

// True when float(d) might differ from the float of the extended rounding:
// d on a midpoint, or float(d) beyond the range where the midpoint test
// holds (below 2^-125, or at 2^127 and above, infinity included).
inline bool needs_extended(double d, float r) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
  const std::uint32_t e = (std::bit_cast<std::uint32_t>(r) + 0x01000000u) & 0x7e000000u;
  return (b & kMidMask) == kMidBits || e == 0;
}

// The same for four rows at once: lo and hi the doubles of rows 0, 1 and
// 2, 3, r their floats. Non-zero when some row needs the extended rounding.
inline int needs_extended(__m128d lo, __m128d hi, __m128 r) {
  // The bits below float precision lie in the low half of each double.
  const __m128 lows = _mm_shuffle_ps(_mm_castpd_ps(lo), _mm_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128i mid = _mm_cmpeq_epi32(
      _mm_and_si128(_mm_castps_si128(lows), _mm_set1_epi32(static_cast<int>(kMidMask))),
      _mm_set1_epi32(static_cast<int>(kMidBits)));
  // Exponent field 254, 255, 0 or 1: adding 2 leaves its top six bits zero.
  const __m128i ex = _mm_cmpeq_epi32(
      _mm_and_si128(_mm_add_epi32(_mm_castps_si128(r), _mm_set1_epi32(0x01000000)),
                    _mm_set1_epi32(0x7e000000)),
      _mm_setzero_si128());
  return _mm_movemask_epi8(_mm_or_si128(mid, ex));
}

// The reference update of one element, in extended.
inline float update_extended(ext gLk, float f, float g) { return store(gLk * f + g); }

// Rows 0..n-1 except l of column gk: gk[j] := gLk * F[j] + gk[j], with Fd
// the multipliers as doubles. Rows n..nv-1 are padding (F 0, G 1, which
// stays 1); F[l] is 0, and row l is put back afterwards.
void eliminate_column(float* gk, const double* Fd, const float* F, std::int32_t n,
                      std::int32_t nv, std::int32_t l) {
  const float gLkf = gk[l];
  const ext gLk = gLkf;
  const __m128d vL = _mm_set1_pd(static_cast<double>(gLkf));
  std::int32_t j = 0;
  for (; j < nv; j += 4) {
    const __m128 g = _mm_loadu_ps(gk + j);
    const __m128d slo = _mm_add_pd(_mm_mul_pd(vL, _mm_load_pd(Fd + j)), _mm_cvtps_pd(g));
    const __m128d shi =
        _mm_add_pd(_mm_mul_pd(vL, _mm_load_pd(Fd + j + 2)), _mm_cvtps_pd(_mm_movehl_ps(g, g)));
    const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(slo), _mm_cvtpd_ps(shi));
    if (needs_extended(slo, shi, r)) [[unlikely]] {
      const std::int32_t end = j + 4 < n ? j + 4 : n;
      for (std::int32_t i = j; i < end; ++i)
        if (i != l) gk[i] = update_extended(gLk, F[i], gk[i]);
      continue;
    }
    _mm_storeu_ps(gk + j, r);
  }
  for (; j < n; ++j) {  // rows beyond the last whole group of four
    if (j == l) continue;
    const double d = static_cast<double>(gLkf) * Fd[j] + gk[j];
    const float r = static_cast<float>(d);
    gk[j] = needs_extended(d, r) ? update_extended(gLk, F[j], gk[j]) : r;
  }
  gk[l] = gLkf;
}

// -(a / b) rounded to float; b is a non-zero finite float.
inline float multiplier(float a, float b) {
  const double q = -(static_cast<double>(a) / b);
  const float r = static_cast<float>(q);
  if (needs_extended(q, r)) [[unlikely]]
    return store(-divide(a, b));
  return r;
}

// The multipliers F(j) = -(G(j, c) / G(L, c)) of rows 0..n-1 into F and, as
// doubles, Fd; 0 for row l and the padding rows n..nv-1.
void multipliers(const float* gc, std::int32_t n, std::int32_t nv, std::int32_t l, float* F,
                 double* Fd) {
  const float pivot = gc[l];
  const __m128d vp = _mm_set1_pd(static_cast<double>(pivot));
  const __m128d sign = _mm_set1_pd(-0.0);
  std::int32_t j = 0;
  for (; j < nv; j += 4) {  // the padding rows hold 1: no fault there
    const __m128 g = _mm_loadu_ps(gc + j);
    const __m128d qlo = _mm_xor_pd(_mm_div_pd(_mm_cvtps_pd(g), vp), sign);
    const __m128d qhi = _mm_xor_pd(_mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(g, g)), vp), sign);
    __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(qlo), _mm_cvtpd_ps(qhi));
    if (needs_extended(qlo, qhi, r)) [[unlikely]] {
      alignas(16) float f[4];
      _mm_store_ps(f, r);
      const std::int32_t end = j + 4 < n ? j + 4 : n;
      for (std::int32_t i = j; i < end; ++i)
        if (i != l) f[i - j] = store(-divide(gc[i], pivot));
      r = _mm_load_ps(f);
    }
    _mm_storeu_ps(F + j, r);
    _mm_store_pd(Fd + j, _mm_cvtps_pd(r));
    _mm_store_pd(Fd + j + 2, _mm_cvtps_pd(_mm_movehl_ps(r, r)));
  }
  for (; j < n; ++j) {
    F[j] = j != l ? multiplier(gc[j], pivot) : 0.0f;
    Fd[j] = F[j];
  }
  for (std::int32_t i = n; i < nv; ++i) F[i] = 0.0f, Fd[i] = 0.0;
  F[l] = 0.0f;
  Fd[l] = 0.0;
}

// Copy m floats from src to dst; false when some of them is not finite.
bool copy_finite(float* dst, const float* src, std::int32_t m) {
  const __m128i e = _mm_set1_epi32(0x7f800000);
  __m128i bad = _mm_setzero_si128();
  std::int32_t i = 0;
  for (; i + 4 <= m; i += 4) {
    const __m128 v = _mm_loadu_ps(src + i);
    _mm_storeu_ps(dst + i, v);
    bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v), e), e));
  }
  bool ok = _mm_movemask_epi8(bad) == 0;
  for (; i < m; ++i) {
    dst[i] = src[i];
    ok = ok && std::isfinite(src[i]);
  }
  return ok;
}

// The pivot of column c (entries gc[0..n-1]): the not-yet-used row of the
// largest magnitude, the lowest row among equals, never a zero. Records it
// in p(c) and marks it used; false when every unused row holds zero.
bool choose_pivot(Solver& ws, const float* gc, std::int32_t c, std::int32_t n) {
  float BIG = 0.0f;
  bool found = false;
  for (std::int32_t k = 1; k <= n; ++k) {
    const float mag = std::fabs(gc[k - 1]);
    if (mag > BIG && !ws.used[k]) {
      ws.p[c] = k;
      BIG = mag;
      found = true;
    }
  }
  if (found) ws.used[ws.p[c]] = true;
  return found;
}

}  // namespace

// Gauss-Jordan elimination with the largest not-yet-used pivot of each column,
// recording the pivot row instead of exchanging rows.
bool SOLVE_reference(Solver& ws, const float* A, const float* b, float* s, std::int32_t n) {
  float* const G = ws.G.data();
  // Columns are addressed from their element 0: col(j)[i - 1] = G(i, j).
  auto col = [G](std::int32_t j) { return G + (j - 1) * kLd; };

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
    if (!choose_pivot(ws, gc, c, n)) return false;  // singular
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
  if (n <= 0) return true;
  float* const G = ws.G.data();
  auto col = [G](std::int32_t j) { return G + (j - 1) * kLd; };

  // Rows in groups of four, padded where the column has room.
  std::int32_t nv = (n + 3) & ~3;
  if (nv > kLd) nv = n & ~3;
  bool finite = true;
  for (std::int32_t j = 1; j <= n + 1; ++j) {
    float* g = col(j);
    finite &= copy_finite(g, j <= n ? A + (j - 1) * kLd : b, n);
    for (std::int32_t i = n; i < nv; ++i) g[i] = 1.0f;
  }
  if (!finite) return SOLVE_reference(ws, A, b, s, n);
  for (std::int32_t i = 1; i <= n; ++i) ws.used[i] = false;

  // With finite inputs every value stays finite: a pivot is non-zero, and
  // an overflow ends the run where it happens.
  alignas(16) float F[kMaxUnknowns + 3];
  alignas(16) double Fd[kMaxUnknowns + 3];
  for (std::int32_t c = 1; c <= n; ++c) {
    const float* gc = col(c);
    if (!choose_pivot(ws, gc, c, n)) return false;  // singular
    const std::int32_t L = ws.p[c];

    const std::int32_t l = L - 1;
    multipliers(gc, n, nv, l, F, Fd);
    for (std::int32_t k = c + 1; k <= n + 1; ++k) eliminate_column(col(k), Fd, F, n, nv, l);
  }

  const float* rhs = col(n + 1);
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::int32_t l = ws.p[c] - 1;
    s[c - 1] = store(divide(rhs[l], col(c)[l]));
  }
  return true;
}

}  // namespace dk
