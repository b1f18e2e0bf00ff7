// A uniform bucket grid over the data, so that a search looks only at the
// cells around its target and still gives exactly the list of the full scan.
#pragma once

#include <cstdint>
#include <vector>

#include "model/dataset.h"
#include "model/index_kernels.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk {

// Working storage of one searching thread.
struct SearchScratch {
  // The stretches of the index around the target, then the candidates
  // within reach of the radius: data indices and distances (as the list
  // keeps them; NaN while the extended arithmetic has to decide).
  std::vector<ScreenRange> ranges;
  std::vector<std::int32_t> js;
  std::vector<float> dist;
  // Where the nearest are found by selection and sorting.
  struct Accepted {
    std::int32_t j;
    float distance;
  };
  std::vector<Accepted> accepted;
};

class DataIndex {
 public:
  // Built once per run, after the angle set-up (the search region depends on
  // COSA, SINA and RATIO).
  DataIndex(const DataSet& data, const Variogram& vg, float RADIUS);

  // The same neighbour list as search(). Where the index cannot promise
  // that (no positive RATIO, coordinates whose differences could overflow a
  // float, a search region wider than the data), it is the full scan.
  void search(const DataSet& data, const Variogram& vg, const SearchParams& sp, Point target,
              std::int32_t excluded, NeighbourList& list, SearchScratch& scratch) const;

  bool usable() const { return usable_; }

 private:
  // Any monotone function of the coordinate serves, the same in building
  // and searching; double is cheaper than extended.
  std::int32_t cell_x(double x) const;
  std::int32_t cell_y(double y) const;

  bool usable_ = false;
  double half_width_ = 0;  // half extents of a box that holds the search ellipse
  double half_height_ = 0;
  double x0_ = 0, y0_ = 0, inv_cell_ = 0;
  std::int32_t nx_ = 1, ny_ = 1;
  std::vector<std::int32_t> cell_start_;  // data of cell c: items_[start[c] .. start[c+1])
  std::vector<std::int32_t> items_;       // data indices, ascending within a cell
  std::vector<float> xs_, ys_;            // their coordinates, in the same order
};

}  // namespace dk
