#include "variogram/search_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace dk::vario {

SearchSuggestion suggest_search(const DataSet& data, const VariogramRecord& record,
                                std::int32_t NCLOSE, std::int32_t NMIN) {
  SearchSuggestion s;
  s.NCLOSE = NCLOSE;
  const std::int64_t n = data.NDATA;
  // In a wide type: NMIN may be anything the deck's ISTAT gives.
  const std::int64_t wanted =
      std::min<std::int64_t>(std::max<std::int64_t>(NMIN, 0) + 1 + kNeighbourMargin, NCLOSE);
  s.wanted = static_cast<std::int32_t>(std::max<std::int64_t>(wanted, 1));
  const Variogram vg = angle_setup(record);
  const std::int64_t queries = std::min(n, kMaxRadiusQueries);
  s.queried = queries;

  // The program's own distance, so that the float RADIUS holds exactly.
  std::vector<ext> nth;  // per datum asked, the distance of its wanted-th neighbour
  std::vector<ext> d;
  d.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n - 1, 0)));
  ext farthest = 0;
  for (std::int64_t q = 0; q < queries; ++q) {
    const std::int32_t i = static_cast<std::int32_t>(q * n / queries + 1);
    d.clear();
    for (std::int32_t j = 1; j <= data.NDATA; ++j)
      if (j != i) d.push_back(ADIST(vg, data.point(i), data.point(j)));
    if (d.empty()) continue;
    for (const ext& v : d)
      if (farthest < v) farthest = v;
    if (static_cast<std::int64_t>(d.size()) < s.wanted) continue;
    auto k = d.begin() + (s.wanted - 1);
    std::nth_element(d.begin(), k, d.end());
    nth.push_back(*k);
  }
  s.enough_data = !nth.empty();
  ext radius = farthest;
  if (s.enough_data) {
    std::sort(nth.begin(), nth.end());
    const auto need = static_cast<std::size_t>(
        std::ceil(kCoveredShare * static_cast<double>(queries) - 1e-9));
    radius = nth[std::min(nth.size(), std::max<std::size_t>(need, 1)) - 1];
  }
  // The shortest float not below the distance: the search takes d <= RADIUS.
  const float largest = std::numeric_limits<float>::max();
  float r = radius < static_cast<ext>(largest) ? to_float(radius) : largest;
  while (static_cast<ext>(r) < radius && r < largest)
    r = std::nextafter(r, std::numeric_limits<float>::infinity());
  s.RADIUS = r;
  for (const ext& v : nth) s.covered += v <= static_cast<ext>(r) ? 1 : 0;
  return s;
}

}  // namespace dk::vario
