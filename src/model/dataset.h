// The data block and the extent block, shared by every part of a run.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace dk {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// The same point bit for bit: what was worked out from one point's
// coordinates is what working it out for the other would give.
inline bool same_bits(Point p, Point q) {
  return std::bit_cast<std::uint64_t>(p) == std::bit_cast<std::uint64_t>(q);
}

// Data are numbered from 1, as in the deck; datum i lives in element i - 1.
// The block grows with the deck: there is no fixed cap on the data.
struct DataSet {
  std::vector<float> VALUE, Y, X;
  std::int32_t NDATA = 0;

  float value(std::int32_t i) const { return VALUE[i - 1]; }
  float x(std::int32_t i) const { return X[i - 1]; }
  float y(std::int32_t i) const { return Y[i - 1]; }
  Point point(std::int32_t i) const { return {X[i - 1], Y[i - 1]}; }
};

// The drift's scale: the drift terms divide x by XMAX and y by YMAX. Which
// extent each run takes: runs/drift_scale.h.
struct Extent {
  float XMAX = 0.0f;
  float YMAX = 0.0f;
};

}  // namespace dk
