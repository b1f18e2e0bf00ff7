// The drift terms of the data, kept by a thread for the whole run.
//
// A neighbour's drift terms depend only on its coordinates, the extent and
// the number of terms, so a datum's are worked out the first time it is a
// neighbour and taken from here afterwards: the floats stored are the ones
// working them out again would give. The table has a fixed number of
// entries, whatever the number of data: datum i goes into entry i modulo
// that number, and an entry counts only for the point it was worked out for
// (any datum at that point has those terms; one that moved is worked out
// again). A change of extent or of the number of terms forgets them all.
//
// Failures: whether working out the terms fails is a property of the point
// alone (under the extent and the number of terms), and an entry is kept
// only once its terms are all worked out; so the first neighbour of a list
// whose terms fail is the same whichever of the others were kept.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/dataset.h"

namespace dk {

class DatumDriftTerms {
 public:
  // Entries: a power of two; as many data as that keep their own entries.
  static constexpr std::size_t kEntries = 4096;

  // Makes the entries those of `e` and `nterms` (nterms - 1 terms, 2..nterms,
  // per datum).
  void use(const Extent& e, std::int32_t nterms) {
    if (nterms == nterms_ && std::memcmp(&e, &extent_, sizeof e) == 0) return;
    known_.assign(kEntries, 0);
    extent_ = e;
    nterms_ = nterms;
    stride_ = static_cast<std::size_t>(nterms) + 1;  // the point, then the terms
    entries_.assign(kEntries * stride_, 0.0f);
  }

  // The terms of datum i at point p, or null where they are not kept.
  const float* find(std::int32_t i, Point p) const {
    const std::size_t u = static_cast<std::size_t>(i) & (kEntries - 1);
    if (!known_[u]) return nullptr;
    const float* const e = &entries_[u * stride_];
    std::uint64_t kept;
    std::memcpy(&kept, e, sizeof kept);
    return same_bits(std::bit_cast<Point>(kept), p) ? e + 2 : nullptr;
  }

  // Keeps the terms f[0..nterms-2] of datum i at point p.
  void keep(std::int32_t i, Point p, const float* f) {
    const std::size_t u = static_cast<std::size_t>(i) & (kEntries - 1);
    float* const e = &entries_[u * stride_];
    std::memcpy(e, &p, sizeof p);
    std::copy_n(f, stride_ - 2, e + 2);
    known_[u] = 1;
  }

 private:
  // Per entry, `stride_` floats: x and y as given (compared bit for bit),
  // then the terms.
  std::vector<float> entries_;
  std::vector<std::uint8_t> known_;  // 1 where the entry holds terms
  Extent extent_;
  std::int32_t nterms_ = 0;
  std::size_t stride_ = 0;
};

}  // namespace dk
