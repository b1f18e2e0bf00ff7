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
#include "model/float_midpoints.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

std::size_t ScreenCandidates(const RadiusScreen& s, Point target, const float* xs,
                             const float* ys, std::size_t first, std::size_t last,
                             std::int64_t* pos, double* dist) {
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const hn::RebindToSigned<decltype(dd)> di;
  const std::size_t lanes = hn::Lanes(dd);
  const auto cosa = hn::Set(dd, s.cosa), sina = hn::Set(dd, s.sina), ratio = hn::Set(dd, s.ratio);
  const auto sure_in = hn::Set(dd, s.sure_in), sure_out = hn::Set(dd, s.sure_out);
  const auto tx = hn::Set(df, target.x), ty = hn::Set(df, target.y);
  const auto unsure = hn::Set(dd, std::numeric_limits<double>::quiet_NaN());
  std::size_t count = 0;
  // Whole vectors to the end, the lanes beyond `last` masked out (the
  // arrays have room: see kScreenSlack).
  for (std::size_t k = first; k < last; k += lanes) {
    const auto lane_in = hn::FirstN(dd, last - k);
    // One rounding of each difference, as store() gives; no overflow at the
    // coordinates the index accepts.
    const auto dx = hn::PromoteTo(dd, hn::Sub(tx, hn::LoadU(df, xs + k)));
    const auto dy = hn::PromoteTo(dd, hn::Sub(ty, hn::LoadU(df, ys + k)));
    const auto q = AnisotropicDistanceSquared(cosa, sina, ratio, dx, dy);
    const auto near = hn::AndNot(hn::Gt(q, sure_out), lane_in);
    if (hn::AllFalse(dd, near)) continue;
    const auto d = hn::Sqrt(q);
    const auto f = hn::PromoteTo(dd, hn::DemoteTo(df, d));
    const auto sure = hn::And(hn::Lt(q, sure_in), ClearOfMidpoints(dd, d, f));
    // The near lanes appended in order, lane by lane without a branch: every
    // lane is written at the end, which moves on past the near ones only.
    // (The library's compress copies a table onto the stack at each call
    // for 64-bit lanes on some targets.)
    HWY_ALIGN double lane_dist[HWY_MAX_BYTES / sizeof(double)];
    HWY_ALIGN std::int64_t lane_near[HWY_MAX_BYTES / sizeof(double)];
    hn::Store(hn::IfThenElse(sure, f, unsure), dd, lane_dist);
    hn::Store(hn::VecFromMask(di, hn::RebindMask(di, near)), di, lane_near);
    for (std::size_t i = 0; i < lanes; ++i) {
      dist[count] = lane_dist[i];
      pos[count] = static_cast<std::int64_t>(k + i);
      count += static_cast<std::size_t>(lane_near[i] & 1);
    }
  }
  return count;
}

bool SmallestInOrder(float* dist, std::int32_t n, std::int32_t look, std::int32_t* order) {
  const hn::ScalableTag<float> df;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
  const std::int32_t padded = (n + lanes - 1) / lanes * lanes;
  for (std::int32_t i = n; i < padded; ++i) dist[i] = std::numeric_limits<float>::infinity();
  for (std::int32_t r = 0; r < look; ++r) order[r] = -1;
  // The rank of a value is how many are smaller; values that tie share one.
  // A vector of values at a time, against each value in turn (the padding
  // is never smaller).
  const hn::RebindToSigned<decltype(df)> di;
  HWY_ALIGN std::int32_t ranks[HWY_MAX_BYTES / sizeof(float)];
  for (std::int32_t i0 = 0; i0 < n; i0 += lanes) {
    const auto vi = hn::LoadU(df, dist + i0);
    auto rank = hn::Zero(di);
    for (std::int32_t j = 0; j < n; ++j)  // a true lane is -1
      rank = hn::Sub(rank, hn::VecFromMask(di, hn::RebindMask(di, hn::Lt(hn::Set(df, dist[j]), vi))));
    hn::Store(rank, di, ranks);
    for (std::int32_t i = i0; i < i0 + lanes && i < n; ++i) {
      const std::int32_t r = ranks[i - i0];
      if (r < look) {
        if (order[r] >= 0) return false;  // a tie
        order[r] = i;
      }
    }
  }
  return true;
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dk {

HWY_EXPORT(ScreenCandidates);
HWY_EXPORT(SmallestInOrder);

std::size_t screen_candidates(const RadiusScreen& s, Point target, const float* xs,
                              const float* ys, std::size_t first, std::size_t last,
                              std::int64_t* pos, double* dist) {
  return HWY_DYNAMIC_DISPATCH(ScreenCandidates)(s, target, xs, ys, first, last, pos, dist);
}

bool smallest_in_order(float* dist, std::int32_t n, std::int32_t look, std::int32_t* order) {
  return HWY_DYNAMIC_DISPATCH(SmallestInOrder)(dist, n, look, order);
}

}  // namespace dk
#endif  // HWY_ONCE
