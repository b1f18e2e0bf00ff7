// When a value worked out in double rounds to the float that the extended
// arithmetic gives, so that the faster double and vector forms can stand in
// for the extended one bit for bit; and where they cannot, so that the
// extended arithmetic decides there.
//
// A double has 29 bits below the precision of a float (52 - 23 fraction
// bits): in a double d they hold exactly 2^28 (kMidBits under kMidMask) when
// d is the midpoint between two adjacent floats of its binade, and they
// measure d's distance from that midpoint in units of d's last place. That
// holds wherever float(d) is a normal float; below (the subnormal floats are
// spaced otherwise) and at the top of the float range (where the rounding
// may give an infinity, which store() calls an overflow, or saturate at the
// largest float on some targets) the tests leave the value to the extended
// arithmetic. The range test is one on the float's exponent field: 2..253,
// or |float(d)| in [2^-125, 2^127).
//
// Two facts make the tests sufficient:
//  1. A real x rounded once to double (53 bits) and once to extended (64
//     bits), each then rounded to float, gives the same float unless the
//     double is a float midpoint: the 64-bit grid refines the 53-bit one,
//     which refines the float one, so a 64-bit value on a midpoint would make
//     the 53-bit value that midpoint too, and otherwise both lie on the same
//     side of every midpoint as x. Hence on_midpoint() (and near_range_edge()).
//  2. A double d within 7 units of the 53rd bit of an extended value e is
//     within 14 units of its own last place of e (the unit at most doubles
//     across a power of two). When d is more than 16 of those units from the
//     midpoint of its float interval (the other midpoints are 2^27 units or
//     more away), no midpoint lies between d and e, and both round to the
//     same float. Hence clear_of_midpoints(), for values computed in double
//     by steps whose error stays within those 7 units (its users say why).
//
// Scalar forms first; the vector forms (Highway) follow for the files that
// include hwy/highway.h before this header, once for each SIMD target as the
// library's own -inl.h headers are.
#ifndef DK_BASE_FLOAT_MIDPOINTS_H
#define DK_BASE_FLOAT_MIDPOINTS_H

#include <bit>
#include <cstdint>

// (The rules these tests serve, double evaluated as double among them, head
// base/checked.h.)
#include "base/checked.h"

namespace dk {

// The bits of a double below float precision, and what they hold at a
// float midpoint.
inline constexpr std::uint64_t kMidMask = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t kMidBits = std::uint64_t{1} << 28;
// How far from the midpoint a value of at most 7 units' error must lie.
inline constexpr std::int64_t kMidClearance = 16;
// Adding kExpTwo to a float's bits adds 2 to its exponent field; the field
// was 254, 255, 0 or 1 exactly when the top six bits (kExpTop) are then 0.
inline constexpr std::uint32_t kExpTwo = 0x01000000u;
inline constexpr std::uint32_t kExpTop = 0x7e000000u;

// Fact 1: d on a float midpoint.
inline bool on_midpoint(double d) {
  return (std::bit_cast<std::uint64_t>(d) & kMidMask) == kMidBits;
}

// r beyond the range where the midpoint tests hold: below 2^-125, or at
// 2^127 and above, infinity included.
inline bool near_range_edge(float r) {
  return ((std::bit_cast<std::uint32_t>(r) + kExpTwo) & kExpTop) == 0;
}

// Fact 1, whole: float(d) = r may differ from the float of the extended
// rounding of the value that d is the double rounding of.
inline bool needs_extended(double d, float r) { return on_midpoint(d) || near_range_edge(r); }

// Fact 2: float(d) = r is certainly the float of an extended value that d
// approximates within 7 units of its 53rd bit: d more than kMidClearance
// units from a float midpoint, and r not near_range_edge().
[[gnu::always_inline]] inline bool clear_of_midpoints(double d, float r) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
  const std::int64_t below = static_cast<std::int64_t>(b & kMidMask);
  const std::int64_t off = below - static_cast<std::int64_t>(kMidBits);
  const std::uint32_t e = (std::bit_cast<std::uint32_t>(r) >> 23) & 0xff;
  return (off > kMidClearance || off < -kMidClearance) && e >= 2 && e <= 253;
}

// True when the double d = p + g is the exact sum: its rounding error,
// worked out exactly (Knuth's two-sum), is zero. A midpoint reached exactly
// is the value itself, which the extended rounding holds exactly too.
inline bool exact_sum(double p, double g, double d) {
  const double b = d - p;
  return (p - (d - b)) + (g - b) == 0.0;
}

// store(a * b + g) of three floats in extended, by way of double wherever
// that gives the same float: a * b is exact in double as in extended (48
// significant bits, and far inside the double range), so d is one rounding
// of the exact sum and fact 1 applies; a midpoint that d reached exactly is
// the exact sum, on which both roundings agree.
inline float add_product(float g, float a, float b) {
  const double p = static_cast<double>(a) * b;
  const double d = p + g;
  const float r = static_cast<float>(d);
  if (near_range_edge(r) || (on_midpoint(d) && !exact_sum(p, g, d))) [[unlikely]]
    return store(static_cast<ext>(a) * b + g);
  return r;
}

}  // namespace dk

#endif  // DK_BASE_FLOAT_MIDPOINTS_H

#if defined(HWY_HIGHWAY_INCLUDED)
// Once per SIMD target: the guard flips with Highway's HWY_TARGET_TOGGLE.
#if defined(DK_BASE_FLOAT_MIDPOINTS_VECTORS) == defined(HWY_TARGET_TOGGLE)
#ifdef DK_BASE_FLOAT_MIDPOINTS_VECTORS
#undef DK_BASE_FLOAT_MIDPOINTS_VECTORS
#else
#define DK_BASE_FLOAT_MIDPOINTS_VECTORS
#endif

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dk {
namespace HWY_NAMESPACE {

// on_midpoint() for every lane of the doubles d.
template <class V>
HWY_INLINE auto OnMidpoints(V d) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::RebindToUnsigned<hn::DFromV<V>> du;
  return hn::Eq(hn::And(hn::BitCast(du, d), hn::Set(du, kMidMask)), hn::Set(du, kMidBits));
}

// near_range_edge() for every lane of the floats r.
template <class DF>
HWY_INLINE auto NearRangeEdges(DF /* df */, hwy::HWY_NAMESPACE::Vec<DF> r) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::RebindToUnsigned<DF> du;
  return hn::Eq(hn::And(hn::Add(hn::BitCast(du, r), hn::Set(du, kExpTwo)), hn::Set(du, kExpTop)),
                hn::Zero(du));
}

// clear_of_midpoints(d, float(d)) for every lane of the doubles d, with
// f = float(d) given as a double, for d >= 0: the range test is
// f in [2^-125, 2^127). A negative (or NaN) d is never clear, which is the
// safe answer; the users' values are not negative where the test decides.
template <class DD>
HWY_INLINE hwy::HWY_NAMESPACE::Mask<DD> ClearOfMidpoints(DD dd, hwy::HWY_NAMESPACE::Vec<DD> d,
                                                         hwy::HWY_NAMESPACE::Vec<DD> f) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::RebindToSigned<DD> di;
  const hn::RebindToUnsigned<DD> du;
  const auto below = hn::BitCast(di, hn::And(hn::BitCast(du, d), hn::Set(du, kMidMask)));
  const auto off = hn::Sub(below, hn::Set(di, static_cast<std::int64_t>(kMidBits)));
  const auto far =
      hn::Or(hn::Gt(off, hn::Set(di, kMidClearance)), hn::Lt(off, hn::Set(di, -kMidClearance)));
  const auto normal = hn::And(hn::Ge(f, hn::Set(dd, 0x1p-125)), hn::Lt(f, hn::Set(dd, 0x1p127)));
  return hn::And(hn::RebindMask(dd, far), normal);
}

}  // namespace HWY_NAMESPACE
}  // namespace dk
HWY_AFTER_NAMESPACE();

#endif  // DK_BASE_FLOAT_MIDPOINTS_VECTORS toggle
#endif  // HWY_HIGHWAY_INCLUDED
