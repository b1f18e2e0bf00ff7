#include "kriging/kept_columns.h"

#include <algorithm>
#include <cstring>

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

namespace {

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

// Rows l.. (a vector) of every kept column, looked up in the first T
// vectors of its previous column; whole, or the first of them.
template <int T, bool kWhole, class Indices, class Mask>
HWY_INLINE void LookUpRows(const float* previous, const std::int8_t* from, std::int32_t n,
                           std::int32_t l, Indices within, Mask second, Mask third, Mask first,
                           float* A) {
  const DF df;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  for (std::int32_t k = 1; k <= n; ++k) {
    if (from[k] == 0) continue;
    const float* const pc = previous + kLd * (from[k] - 1);
    auto v = hn::TableLookupLanes(hn::LoadU(df, pc), within);
    if constexpr (T >= 2)
      v = hn::IfThenElse(second, hn::TableLookupLanes(hn::LoadU(df, pc + lanes), within), v);
    if constexpr (T >= 3)
      v = hn::IfThenElse(third, hn::TableLookupLanes(hn::LoadU(df, pc + 2 * lanes), within), v);
    float* const to = A + kLd * (k - 1) + l;
    if constexpr (kWhole) hn::StoreU(v, df, to);
    else hn::BlendedStore(v, first, df, to);
  }
}

// The copy where the rows read lie in the first T vectors of a column (read
// whole: T vectors fit a column), by a lookup in them instead of a gather
// from memory. A vector of rows at a time for every column, so that the
// lookup's indices and masks are worked out once for all of them.
template <int T>
void CopyByLookup(const float* previous, const std::int8_t* from, const std::int32_t* row_of,
                  std::int32_t n, float* A) {
  const DF df;
  const DI di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  for (std::int32_t l = 0; l < n; l += lanes) {
    const auto row = hn::Load(di, row_of + l);
    const auto within = hn::IndicesFromVec(df, hn::And(row, hn::Set(di, lanes - 1)));
    const auto second = hn::RebindMask(df, hn::Gt(row, hn::Set(di, lanes - 1)));
    const auto third = hn::RebindMask(df, hn::Gt(row, hn::Set(di, 2 * lanes - 1)));
    const auto first = hn::FirstN(df, static_cast<std::size_t>(std::min(n - l, lanes)));
    if (l + lanes <= n) LookUpRows<T, true>(previous, from, n, l, within, second, third, first, A);
    else LookUpRows<T, false>(previous, from, n, l, within, second, third, first, A);
  }
}

}  // namespace

void CopyKeptColumns(const float* previous, const std::int8_t* from, std::int32_t n, float* A) {
  const DF df;
  const DI di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  // The previous row of each neighbour (0 for a new one: a stand-in), in
  // whole vectors (0 beyond n), from the positions read a vector at a time
  // out of a copy with room for whole vectors.
  static_assert(kMaxUnknowns <= kListSlots, "the positions copied must cover every system");
  HWY_ALIGN std::int8_t positions[kListSlots + HWY_MAX_BYTES] = {};
  std::memcpy(positions, from + 1, kListSlots);
  HWY_ALIGN std::int32_t row_of[kListSlots + HWY_MAX_BYTES / sizeof(std::int32_t)];
  const hn::Rebind<std::int8_t, DI> d8;
  auto last_row = hn::Zero(di);
  for (std::int32_t l = 0; l < n; l += lanes) {
    const auto position = hn::PromoteTo(di, hn::LoadU(d8, positions + l));
    const auto row = hn::IfThenElseZero(hn::FirstN(di, static_cast<std::size_t>(n - l)),
                                        hn::Max(hn::Sub(position, hn::Set(di, 1)), hn::Zero(di)));
    hn::Store(row, di, row_of + l);
    last_row = hn::Max(last_row, row);
  }
  const std::int32_t rows = hn::GetLane(hn::MaxOfLanes(di, last_row)) + 1;  // rows 0..rows-1 read
  // Vectors of the column that hold the rows read; a lookup in up to three
  // of them where they fit the column (three only where a vector is wide,
  // since each one more costs a lookup and a blend per vector written).
  const std::int32_t vectors = (rows + lanes - 1) / lanes;
  if (vectors * lanes <= kLd && vectors <= (lanes >= 16 ? 3 : 2)) {
    if (vectors == 1) CopyByLookup<1>(previous, from, row_of, n, A);
    else if (vectors == 2) CopyByLookup<2>(previous, from, row_of, n, A);
    else CopyByLookup<3>(previous, from, row_of, n, A);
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
    for (std::int32_t l = 1; l <= n; ++l)
      A[kLd * (k - 1) + (l - 1)] = pc[from[l] != 0 ? from[l] - 1 : 0];
  }
}

}  // namespace dk
#endif  // HWY_ONCE
