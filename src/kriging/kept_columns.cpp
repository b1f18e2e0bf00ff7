#include "kriging/kept_columns.h"

#include <algorithm>

#include "kriging/solve.h"
#include "model/search.h"

// Compiled for every SIMD target, as SOLVE's kernel: a gather of the rows of
// each kept column, in the new order (a lookup within vectors where the rows
// fit two). Copies only, so every target gives the same bits.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kriging/kept_columns.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void CopyKeptColumns(const float* previous, const std::int8_t* from, std::int32_t n, float* A) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  // The previous row of each neighbour (0 for a new one: a stand-in), in
  // whole vectors.
  HWY_ALIGN std::int32_t row_of[kListSlots + HWY_MAX_BYTES / sizeof(std::int32_t)] = {};
  std::int32_t rows = 1;  // the previous rows read: 0..rows-1
  for (std::int32_t l = 1; l <= n; ++l) {
    row_of[l - 1] = from[l] != 0 ? from[l] - 1 : 0;
    rows = std::max(rows, row_of[l - 1] + 1);
  }
  if (rows <= 2 * lanes && 2 * lanes <= kLd) {
    // The rows read fit two vectors (read whole, within the column): a
    // lookup in them instead of a gather from memory.
    for (std::int32_t k = 1; k <= n; ++k) {
      if (from[k] == 0) continue;
      const float* const pc = previous + kLd * (from[k] - 1);
      float* const ck = A + kLd * (k - 1);
      const auto low = hn::LoadU(df, pc), high = hn::LoadU(df, pc + lanes);
      for (std::int32_t l = 0; l < n; l += lanes) {
        const auto row = hn::Load(di, row_of + l);
        const auto within = hn::IndicesFromVec(df, hn::And(row, hn::Set(di, lanes - 1)));
        const auto in_high = hn::RebindMask(df, hn::Gt(row, hn::Set(di, lanes - 1)));
        const auto v = hn::IfThenElse(in_high, hn::TableLookupLanes(high, within),
                                      hn::TableLookupLanes(low, within));
        if (l + lanes <= n)
          hn::StoreU(v, df, ck + l);
        else
          hn::BlendedStore(v, hn::FirstN(df, static_cast<std::size_t>(n - l)), df, ck + l);
      }
    }
    return;
  }
  for (std::int32_t k = 1; k <= n; ++k) {
    if (from[k] == 0) continue;
    const float* const pc = previous + kLd * (from[k] - 1);
    float* const ck = A + kLd * (k - 1);
    std::int32_t l = 0;
    for (; l + lanes <= n; l += lanes)
      hn::StoreU(hn::GatherIndex(df, pc, hn::Load(di, row_of + l)), df, ck + l);
    if (l < n)
      hn::BlendedStore(hn::GatherIndex(df, pc, hn::Load(di, row_of + l)),
                       hn::FirstN(df, static_cast<std::size_t>(n - l)), df, ck + l);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dk {

HWY_EXPORT(CopyKeptColumns);

void copy_kept_columns(const float* previous, const std::int8_t* from, std::int32_t n, float* A) {
  HWY_DYNAMIC_DISPATCH(CopyKeptColumns)(previous, from, n, A);
}

void copy_kept_columns_reference(const float* previous, const std::int8_t* from, std::int32_t n,
                                 float* A) {
  for (std::int32_t k = 1; k <= n; ++k) {
    if (from[k] == 0) continue;
    const float* const pc = previous + kLd * (from[k] - 1);
    for (std::int32_t l = 1; l <= n; ++l) A[kLd * (k - 1) + (l - 1)] = pc[from[l] != 0 ? from[l] - 1 : 0];
  }
}

}  // namespace dk
#endif  // HWY_ONCE
