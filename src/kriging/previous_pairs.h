// What a thread knows of the neighbours of its previous target point, so
// that the next one can take their covariances over from the previous
// matrix (which KSYS keeps as it was: see KrigingSystem).
//
// Neighbouring target points share most of their neighbours, so most pairs
// of a kriging matrix were in the one before, usually in other places (the
// list is ordered by the distance from the target). A covariance depends
// only on the two points and the variogram block, so the value kept from the
// previous matrix is the float that computing it again would give: a datum
// is taken over only where it has the same coordinates as in the previous
// list, and nothing is taken over from a matrix of another variogram block.
//
// A pair may come in the other order than in the previous matrix: VGRAM is
// exactly symmetric. Exchanging the points negates dx and dy exactly (a
// rounded difference of floats is), hence u and v exactly, or leaves a zero
// a zero; only their squares and RATIO times a square enter, so every
// rounding after that sees the same operands.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kriging/solve.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk {

class PreviousPairs {
  static_assert(kListSlots < 256, "a list position must fit in the low 8 bits of a slot");

 public:
  // Prepares `from` for the list `indx`/`pts` (entries 1..n, every index
  // below `count`) under `vg`: from[k] is the position in the previous list
  // of neighbour k, 0 where it is new. Returns the number of new neighbours;
  // `same` tells whether the list is the previous one in the same order (its
  // whole neighbour block is the one kept).
  std::int32_t match(const Variogram& vg, const std::int32_t* indx, const Point* pts,
                     std::int32_t n, std::size_t count, std::int8_t* from, bool& same) {
    if (n_ > 0 && std::memcmp(&vg, &vg_, sizeof vg) != 0) forget();
    if (slot_of_.size() < count) slot_of_.resize(count, 0);
    // In locals: the stores into `from` may alias any member.
    const std::uint32_t* const slots = slot_of_.data();
    const std::uint32_t generation = generation_;
    const Point* const kept = pts_.data();  // kept[0] stands in for a new one
    std::int32_t fresh = 0;
    bool in_order = n == n_;
    for (std::int32_t k = 1; k <= n; ++k) {
      const std::uint32_t slot = slots[static_cast<std::size_t>(indx[k])];
      std::int32_t f = (slot >> 8) == generation ? static_cast<std::int32_t>(slot & 0xff) : 0;
      f = same_bits(kept[f], pts[k]) ? f : 0;
      fresh += f == 0;
      in_order &= f == k;
      from[k] = static_cast<std::int8_t>(f);
    }
    vg_ = vg;
    same = in_order;
    return fresh;
  }

  // (The covariance kept between previous positions f and g, both
  // non-zero, is element (f, g) of the previous matrix, and (g, f): see
  // copy_kept_columns.)

  // Takes the list `indx`/`pts` (entries 1..n) of the matrix just built as
  // the previous one, for the next point: the list matched last, so that
  // the slots hold its indices.
  void keep(const std::int32_t* indx, const Point* pts, std::int32_t n) {
    next_generation();
    std::uint32_t* const slots = slot_of_.data();
    const std::uint32_t generation = generation_ << 8;
    for (std::int32_t k = 1; k <= n; ++k)
      slots[static_cast<std::size_t>(indx[k])] = generation | static_cast<std::uint32_t>(k);
    std::memcpy(&pts_[1], &pts[1], sizeof(Point) * static_cast<std::size_t>(n));
    n_ = n;
  }

  void forget() {
    next_generation();
    n_ = 0;
  }

 private:
  // A new list: the slots of every earlier one stop counting (on the
  // rare wrap of the count, by clearing them).
  void next_generation() {
    if (++generation_ == std::uint32_t{1} << 24) {
      std::fill(slot_of_.begin(), slot_of_.end(), 0u);
      generation_ = 1;
    }
  }

  Variogram vg_;
  std::int32_t n_ = 0;
  // From 1; pts_[0] is never a neighbour's (no position 0 is kept), so a
  // new neighbour's lookup of it is harmless.
  std::array<Point, kListSlots + 1> pts_{};
  // Data index -> the list that held it (its generation) above the low 8
  // bits, its position there in them; only entries of generation_ count.
  std::vector<std::uint32_t> slot_of_;
  std::uint32_t generation_ = 1;
};

}  // namespace dk
