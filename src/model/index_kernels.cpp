#include "model/index_kernels.h"

#include <limits>

// Compiled for every SIMD target, chosen at run time, as the kriging kernels
// are: the lanes do exactly the scalar arithmetic (a separate multiply and
// add, never fused), so the target changes nothing but the speed.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/index_kernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
// After Highway, for their vector forms.
#include "model/anisotropic_distance.h"
#include "base/float_midpoints.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

std::size_t ScreenCandidates(const RadiusScreen& s, Point target, const float* xs, const float* ys,
                             const std::int32_t* items, const ScreenRange* ranges,
                             std::size_t nranges, std::int32_t* js, float* dist,
                             std::size_t* unsure) {
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const hn::RebindToSigned<decltype(dd)> di;
  const std::size_t lanes = hn::Lanes(dd);
  const auto cosa = hn::Set(dd, s.cosa), sina = hn::Set(dd, s.sina), ratio = hn::Set(dd, s.ratio);
  const auto sure_in = hn::Set(dd, s.sure_in), sure_out = hn::Set(dd, s.sure_out);
  const auto tx = hn::Set(df, target.x), ty = hn::Set(df, target.y);
  const auto not_sure = hn::Set(dd, std::numeric_limits<double>::quiet_NaN());
  std::size_t count = 0, nan_count = 0;
  for (std::size_t r = 0; r < nranges; ++r) {
    const std::size_t first = ranges[r].first, last = ranges[r].last;
    // Whole vectors to the end, the lanes beyond `last` masked out (the
    // arrays have room: see kScreenSlack).
    for (std::size_t k = first; k < last; k += lanes) {
      const auto lane_in = hn::FirstN(dd, last - k);
      // One rounding of each difference, as store() gives; no overflow at
      // the coordinates the index accepts.
      const auto dx = hn::PromoteTo(dd, hn::Sub(tx, hn::LoadU(df, xs + k)));
      const auto dy = hn::PromoteTo(dd, hn::Sub(ty, hn::LoadU(df, ys + k)));
      const auto q = AnisotropicDistanceSquared(cosa, sina, ratio, dx, dy);
      const auto near = hn::AndNot(hn::Gt(q, sure_out), lane_in);
      if (hn::AllFalse(dd, near)) continue;
      const auto d = hn::Sqrt(q);
      const auto f = hn::PromoteTo(dd, hn::DemoteTo(df, d));
      const auto sure = hn::And(hn::Lt(q, sure_in), ClearOfMidpoints(dd, d, f));
      nan_count += hn::CountTrue(dd, hn::AndNot(sure, near));
      // (f is a float, and so is NaN: the demotion is exact.)
      const auto lane_dist = hn::DemoteTo(df, hn::IfThenElse(sure, f, not_sure));
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
      // The near lanes appended in order by the compress instruction, into
      // a register, then stored whole (the buffers have room beyond; the
      // form that compresses straight to memory is slow on some CPUs).
      {
        const hn::Rebind<std::int32_t, decltype(dd)> dj;
        // The same eight mask bits for the float and int32 lanes.
        const decltype(hn::FirstN(df, 0)) keep{near.raw};
        hn::StoreU(hn::Compress(lane_dist, keep), df, dist + count);
        hn::StoreU(hn::Compress(hn::LoadU(dj, items + k), hn::RebindMask(dj, keep)), dj,
                   js + count);
        count += hn::CountTrue(dd, near);
      }
#else
      // The near lanes appended in order, lane by lane without a branch:
      // every lane is written at the end, which moves on past the near ones
      // only. (The library's compress copies a table onto the stack at each
      // call for 64-bit lanes on some targets.)
      HWY_ALIGN float lane_dists[HWY_MAX_BYTES / sizeof(double)];
      HWY_ALIGN std::int64_t lane_near[HWY_MAX_BYTES / sizeof(double)];
      hn::Store(lane_dist, df, lane_dists);
      hn::Store(hn::VecFromMask(di, hn::RebindMask(di, near)), di, lane_near);
      for (std::size_t i = 0; i < lanes; ++i) {
        dist[count] = lane_dists[i];
        js[count] = items[k + i];
        count += static_cast<std::size_t>(lane_near[i] & 1);
      }
#endif
    }
  }
  *unsure = nan_count;
  return count;
}

bool SmallestInOrder(float* dist, const std::int32_t* js, std::int32_t n, std::int32_t look,
                     std::int32_t* nearest_j, float* nearest_dist) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  const std::int32_t padded = (n + lanes - 1) / lanes * lanes;
  for (std::int32_t i = n; i < padded; ++i) dist[i] = std::numeric_limits<float>::infinity();
  // The rank of a value is how many are smaller; values that tie share one.
  // A vector of values at a time, against each value in turn (a true lane
  // counts -1; the padding is never smaller, and its rank n is never below
  // look).
  //
  // Sorted, the values s_0 <= s_1 <= ... have ranks r_k <= k (the first
  // place of their value). Those ranked below look are the s_k <= s_(look-1),
  // at least look of them; no two of them tie exactly when there are look
  // and each r_k = k, that is when their ranks add up to 0 + 1 + ... +
  // (look - 1): then each rank below look is taken once.
  const auto vlook = hn::Set(di, look);
  auto taken = hn::Zero(di), rank_sum = hn::Zero(di);
  HWY_ALIGN std::int32_t ranks[HWY_MAX_BYTES / sizeof(float)] = {};
  const auto smaller = [&](std::int32_t j, const auto vi) {  // -1 where dist[j] < vi
    return hn::VecFromMask(di, hn::RebindMask(di, hn::Lt(hn::Set(df, dist[j]), vi)));
  };
  // The ranks of the vector at i0 into the outputs.
  const auto place = [&](std::int32_t i0, const auto rank) {
    const auto below = hn::Lt(rank, vlook);
    taken = hn::Sub(taken, hn::VecFromMask(di, below));
    rank_sum = hn::Add(rank_sum, hn::IfThenElseZero(below, rank));
    hn::Store(rank, di, ranks);
    const std::int32_t end = i0 + lanes < n ? i0 + lanes : n;
    for (std::int32_t i = i0; i < end; ++i) {
      const std::int32_t r = ranks[i - i0];
      const std::int32_t slot = r < look ? r : look;  // slot look takes the rest
      nearest_j[slot] = js[i];
      nearest_dist[slot] = dist[i];
    }
  };
  if (n > lanes && n <= 2 * lanes) {  // two vectors, each value loaded once
    const auto v0 = hn::LoadU(df, dist), v1 = hn::LoadU(df, dist + lanes);
    auto r0 = hn::Zero(di), r1 = hn::Zero(di);
    for (std::int32_t j = 0; j < n; ++j) {
      r0 = hn::Sub(r0, smaller(j, v0));
      r1 = hn::Sub(r1, smaller(j, v1));
    }
    place(0, r0);
    place(lanes, r1);
  } else if (n > 2 * lanes && n <= 3 * lanes) {  // three
    const auto v0 = hn::LoadU(df, dist), v1 = hn::LoadU(df, dist + lanes),
               v2 = hn::LoadU(df, dist + 2 * lanes);
    auto r0 = hn::Zero(di), r1 = hn::Zero(di), r2 = hn::Zero(di);
    for (std::int32_t j = 0; j < n; ++j) {
      r0 = hn::Sub(r0, smaller(j, v0));
      r1 = hn::Sub(r1, smaller(j, v1));
      r2 = hn::Sub(r2, smaller(j, v2));
    }
    place(0, r0);
    place(lanes, r1);
    place(2 * lanes, r2);
  } else {
    for (std::int32_t i0 = 0; i0 < n; i0 += lanes) {
      const auto vi = hn::LoadU(df, dist + i0);
      auto rank = hn::Zero(di), rank2 = hn::Zero(di);
      std::int32_t j = 0;
      for (; j + 1 < n; j += 2) {
        rank = hn::Sub(rank, smaller(j, vi));
        rank2 = hn::Sub(rank2, smaller(j + 1, vi));
      }
      if (j < n) rank = hn::Sub(rank, smaller(j, vi));
      place(i0, hn::Add(rank, rank2));
    }
  }
  const std::int64_t want_sum = std::int64_t{look} * (look - 1) / 2;
  return hn::GetLane(hn::SumOfLanes(di, taken)) == look &&
         hn::GetLane(hn::SumOfLanes(di, rank_sum)) == want_sum;
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dk {

HWY_EXPORT(ScreenCandidates);
HWY_EXPORT(SmallestInOrder);

std::size_t screen_candidates(const RadiusScreen& s, Point target, const float* xs, const float* ys,
                              const std::int32_t* items, const ScreenRange* ranges,
                              std::size_t nranges, std::int32_t* js, float* dist,
                              std::size_t* unsure) {
  return HWY_DYNAMIC_DISPATCH(ScreenCandidates)(s, target, xs, ys, items, ranges, nranges, js, dist,
                                                unsure);
}

bool smallest_in_order(float* dist, const std::int32_t* js, std::int32_t n, std::int32_t look,
                       std::int32_t* nearest_j, float* nearest_dist) {
  return HWY_DYNAMIC_DISPATCH(SmallestInOrder)(dist, js, n, look, nearest_j, nearest_dist);
}

}  // namespace dk
#endif  // HWY_ONCE
