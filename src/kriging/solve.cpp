#include "kriging/solve.h"

#include <cmath>

#include "driver/checked.h"

namespace dk {

// Gauss-Jordan elimination with the largest not-yet-used pivot of each column,
// recording the pivot row instead of exchanging rows.
//
// The elimination of column c walks G column by column (k outer, rows inner)
// so that it runs along the column-major storage. Each update
// G(j, k) := G(L, k) * F(j) + G(j, k) reads only the pivot row L, which the
// step does not write, and F(j), which comes from column c, which the step
// does not write either; so every element receives exactly the same
// arithmetic as in row-by-row order, and the only fault the step can raise
// is an overflow on storing, whichever element meets it first.
bool SOLVE(Solver& ws, const float* A, const float* b, float* s, std::int32_t n) {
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
    if (!found) return false;  // every unused row is zero here: singular
    const std::int32_t L = ws.p[c];
    ws.used[L] = true;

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

}  // namespace dk
