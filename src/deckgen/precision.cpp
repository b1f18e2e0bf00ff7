#include "deckgen/precision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace dk::deckgen {

double smallest_distance(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<std::pair<double, double>> pts;
  pts.reserve(x.size());
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  for (std::size_t i = 0; i < x.size(); ++i) {
    pts.emplace_back(x[i], y[i]);
    xlo = std::min(xlo, x[i]), xhi = std::max(xhi, x[i]);
    ylo = std::min(ylo, y[i]), yhi = std::max(yhi, y[i]);
  }
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 2) return 0;
  // A sweep along the axis of larger spread, so that points on a line
  // parallel to the other axis do not make it quadratic.
  if (yhi - ylo > xhi - xlo) {
    for (auto& p : pts) std::swap(p.first, p.second);
    std::sort(pts.begin(), pts.end());
  }
  double best = INFINITY;
  for (std::size_t i = 0; i < pts.size(); ++i)
    for (std::size_t j = i + 1; j < pts.size() && pts[j].first - pts[i].first < best; ++j)
      best = std::min(best, std::hypot(pts[j].first - pts[i].first, pts[j].second - pts[i].second));
  return best;
}

Precision check_precision(const Points& p, const tool::Origin& o) {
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

tool::Origin lower_left_origin(const Points& p) {
  return {std::floor(*std::min_element(p.x.begin(), p.x.end())),
          std::floor(*std::min_element(p.y.begin(), p.y.end()))};
}

}  // namespace dk::deckgen
