#include "kriging/target_covariances.h"

// Compiled for every SIMD target, as SOLVE's kernel; the lanes do exactly
// the arithmetic of VgramKernel's double path (a separate multiply and add,
// never fused), and a vector in which some lane might not give VgramKernel's
// float is done again pair by pair through VgramKernel itself.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kriging/target_covariances.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
// After Highway, for their vector forms.
#include "model/anisotropic_distance.h"
#include "base/float_midpoints.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using DF64 = hn::ScalableTag<double>;
using DF32 = hn::Rebind<float, DF64>;
using VF64 = hn::Vec<DF64>;
using MF64 = hn::Mask<DF64>;

}  // namespace

void TargetCovariances(const VgramKernel& gamma, float SILL, Point target, const float* px,
                       const float* py, std::int32_t n, float* out) {
  const DF64 dd;
  const DF32 df;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(dd));
  const VgramKernel::DoubleTerms t = gamma.double_terms();
  const VF64 cosa = hn::Set(dd, t.cosa), sina = hn::Set(dd, t.sina), ratio = hn::Set(dd, t.ratio);
  const VF64 range = hn::Set(dd, t.range), range3 = hn::Set(dd, t.range3);
  const VF64 nugget = hn::Set(dd, t.nugget), c = hn::Set(dd, t.c);
  const VF64 sill = hn::Set(dd, static_cast<double>(SILL));
  const auto tx = hn::Set(df, target.x), ty = hn::Set(df, target.y);
  std::int32_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    // One rounding of the difference of two floats, as store() gives.
    const VF64 dx = hn::PromoteTo(dd, hn::Sub(tx, hn::LoadU(df, px + k)));
    const VF64 dy = hn::PromoteTo(dd, hn::Sub(ty, hn::LoadU(df, py + k)));
    const VF64 d = hn::Sqrt(AnisotropicDistanceSquared(cosa, sina, ratio, dx, dy));
    const VF64 h = hn::PromoteTo(dd, hn::DemoteTo(df, d));
    const MF64 inside = hn::Gt(range, h);  // RANGE > h
    const VF64 t1 = hn::Div(hn::Mul(hn::Set(dd, 1.5), h), range);
    const VF64 t2 = hn::Mul(hn::Set(dd, 0.5), hn::Div(hn::Mul(hn::Mul(h, h), h), range3));
    const VF64 g = hn::Add(hn::Mul(hn::Sub(t1, t2), c), nugget);
    const VF64 gf = hn::PromoteTo(dd, hn::DemoteTo(df, g));
    // Lanes beyond RANGE give SILL whatever g is (there g may be negative,
    // and is then not clear); non-finite differences make d or h fail the
    // test. A distance of zero (a neighbour at the target, or a new
    // neighbour's own element of its column) is exact: the products of the
    // float differences with COSA, SINA and RATIO are exact and far above
    // the double and extended underflow, so the double squared distance is
    // zero exactly where the exact one, and so the extended one, is. Then h
    // is that zero in both, t1 and t2 are zeros and g is NUGGET exactly in
    // both (c is finite), though neither test above holds for them.
    const MF64 finite = hn::And(hn::IsFinite(dx), hn::IsFinite(dy));
    const MF64 clear =
        hn::And(ClearOfMidpoints(dd, d, h), hn::Or(hn::Not(inside), ClearOfMidpoints(dd, g, gf)));
    const MF64 ok = hn::And(finite, hn::Or(hn::Eq(d, hn::Zero(dd)), clear));
    const auto cov =
        hn::Sub(hn::DemoteTo(df, sill), hn::DemoteTo(df, hn::IfThenElse(inside, gf, sill)));
    if (HWY_UNLIKELY(!hn::AllTrue(dd, ok) ||
                     !hn::AllTrue(dd, hn::IsFinite(hn::PromoteTo(dd, cov))))) {
      for (std::int32_t i = k; i < k + lanes; ++i)
        out[i] = covariance(SILL, gamma.value(target, Point{px[i], py[i]}));
      continue;
    }
    hn::StoreU(cov, df, out + k);
  }
  for (; k < n; ++k) out[k] = covariance(SILL, gamma.value(target, Point{px[k], py[k]}));
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dk {

HWY_EXPORT(TargetCovariances);

void target_covariances(const VgramKernel& gamma, float SILL, Point target, const float* px,
                        const float* py, std::int32_t n, float* out) {
  HWY_DYNAMIC_DISPATCH(TargetCovariances)(gamma, SILL, target, px, py, n, out);
}

}  // namespace dk
#endif  // HWY_ONCE
