// Gauss-Jordan solver of the kriging system.
#pragma once

#include <array>
#include <cstdint>

namespace dk {

inline constexpr std::int32_t kMaxUnknowns = 50;
inline constexpr std::int32_t kLd = kMaxUnknowns;  // leading dimension of A
inline constexpr std::int32_t kGLd = 56;           // ... of the solver's own copy

// The solver's working storage, reused by every call of a run.
struct Solver {
  // G(i, j) at G[(j - 1) * kGLd + (i - 1)]: the augmented matrix [A | b];
  // its columns whole aligned vectors apart.
  alignas(64) std::array<float, kGLd*(kMaxUnknowns + 1)> G{};
  // The fast path's own copy of G while it eliminates, laid out as G: each
  // element a float's value held as a double (G gets the floats at the end).
  alignas(64) std::array<double, kGLd*(kMaxUnknowns + 1)> Gd{};
  // The pivot row of each column, from 1; room for a whole vector of them
  // past the last (of any SIMD width).
  std::array<std::int32_t, kMaxUnknowns + 1 + 64> p{};
  std::array<bool, kMaxUnknowns + 1> used{};

  // What SOLVE keeps of the last system it solved: the pivots, and the
  // multipliers of step c (as doubles, n of them rounded up to whole
  // vectors, one step after the other), depend on
  // the matrix alone, so a next system with the same matrix only carries its
  // right-hand side through the same steps. kept_n is 0 when nothing is kept.
  std::int32_t kept_n = 0;
  std::int32_t kept_rows = 0;  // rows the multipliers were laid out for
  std::array<float, kLd * kMaxUnknowns> kept_A{};
  alignas(64) std::array<double, 64 * kMaxUnknowns> kept_Fd{};  // room for any vector width
};

// Solve A s = b of order n (1..50). A is column-major with leading dimension
// 50, b and s are indexed from 0 (element k - 1 is unknown k). A and b are
// not changed; s(1..n) is written. Returns false, leaving s undefined, when
// some column finds no non-zero pivot (a singular system).
bool SOLVE(Solver& ws, const float* A, const float* b, float* s, std::int32_t n);

// The same solver as the straightforward loop in extended precision, which
// SOLVE must match bit for bit; SOLVE itself uses it for inputs that are not
// all finite.
bool SOLVE_reference(Solver& ws, const float* A, const float* b, float* s, std::int32_t n);

// The SIMD target (a Highway target bit) that SOLVE runs on now: the best one
// this CPU supports, unless a test has narrowed the choice.
std::int64_t solve_simd_target();

}  // namespace dk
