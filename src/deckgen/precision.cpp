#include "deckgen/precision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace dk::deckgen {

// A sweep along x that keeps the points within `best` of the sweep line in
// a set ordered by y, so that each point meets only those within `best` of
// it in y too: points pairwise at least `best` apart, a bounded number per
// point whatever the layout (a transect along either axis included), and
// O(n log n) in all.
//
// The result is the smallest hypot over all pairs of distinct points, the
// same value whatever order the pairs are visited in: a pair is passed over
// only when its computed |dx| or |dy| is at least the best distance so far,
// and hypot is never below either (the exact value is at least the larger,
// which is a double, and the rounding is monotonic), so it cannot be
// smaller; and a pair left behind by the sweep stays behind, since the
// rounded difference grows with the later point's x.
double smallest_distance(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<std::pair<double, double>> pts;
  pts.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) pts.emplace_back(x[i], y[i]);
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 2) return 0;
  double best = INFINITY;
  // The points behind the sweep and within `best` of it, by (y, x).
  std::set<std::pair<double, double>> near;
  std::size_t behind = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto [xi, yi] = pts[i];
    for (; behind < i && xi - pts[behind].first >= best; ++behind)
      near.erase({pts[behind].second, pts[behind].first});
    const auto at = near.lower_bound({yi, -INFINITY});
    for (auto it = at; it != near.end() && it->first - yi < best; ++it)
      best = std::min(best, std::hypot(xi - it->second, it->first - yi));
    for (auto it = at; it != near.begin();) {
      --it;
      if (!(yi - it->first < best)) break;
      best = std::min(best, std::hypot(xi - it->second, it->first - yi));
    }
    near.emplace(yi, xi);
  }
  return best;
}

Precision check_precision(const Points& p, const companion::Origin& o) {
  Precision r;
  const std::size_t n = p.x.size();
  std::vector<float> fx(n), fy(n);
  for (std::size_t i = 0; i < n; ++i) {
    fx[i] = static_cast<float>(p.x[i] - o.x);
    fy[i] = static_cast<float>(p.y[i] - o.y);
    r.largest = std::max({r.largest, std::fabs(p.x[i] - o.x), std::fabs(p.y[i] - o.y)});
  }
  const float big = static_cast<float>(r.largest);
  const float above = std::nextafter(big, std::numeric_limits<float>::infinity());
  // At the largest float the step is the one below it.
  r.step = std::isinf(above) ? big - static_cast<double>(std::nextafter(big, 0.0f))
                             : static_cast<double>(above) - big;
  r.smallest_distance = smallest_distance(p.x, p.y);
  r.too_coarse = r.smallest_distance > 0 && r.step > kPrecisionFraction * r.smallest_distance;

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (fx[a] != fx[b]) return fx[a] < fx[b];
    if (fy[a] != fy[b]) return fy[a] < fy[b];
    if (p.x[a] != p.x[b]) return p.x[a] < p.x[b];
    return p.y[a] < p.y[b];
  });
  for (std::size_t k = 1; k < n; ++k) {
    const std::size_t a = order[k - 1], b = order[k];
    if (fx[a] == fx[b] && fy[a] == fy[b] && (p.x[a] != p.x[b] || p.y[a] != p.y[b])) {
      if (r.collapsed++ == 0) r.fid_a = p.fid[a], r.fid_b = p.fid[b];
    }
  }
  return r;
}

}  // namespace dk::deckgen
