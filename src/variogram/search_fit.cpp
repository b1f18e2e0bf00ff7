#include "variogram/search_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "variogram/residuals.h"

namespace dk::variogram {
namespace {

// The data in the model's metric (u along ANGLE, v across it stretched by
// sqrt(RATIO)), bucketed in square cells: a datum's nearest neighbours are
// found in the rings of cells around its own.
class MetricGrid {
 public:
  static constexpr std::int64_t kMaxRings = 32;
  MetricGrid(const DataSet& data, const Variogram& vg, std::int64_t per_cell) {
    const auto n = static_cast<std::size_t>(data.NDATA);
    u_.resize(n);
    v_.resize(n);
    const double c = vg.COSA, s = vg.SINA, stretch = std::sqrt(std::max<double>(vg.RATIO, 0));
    double ulo = 0, uhi = 0, vlo = 0, vhi = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double x = data.X[k], y = data.Y[k];
      u_[k] = c * x + s * y;
      v_[k] = (c * y - s * x) * stretch;
      if (k == 0) ulo = uhi = u_[k], vlo = vhi = v_[k];
      ulo = std::min(ulo, u_[k]), uhi = std::max(uhi, u_[k]);
      vlo = std::min(vlo, v_[k]), vhi = std::max(vhi, v_[k]);
    }
    u0_ = ulo, v0_ = vlo;
    const double w = uhi - ulo, h = vhi - vlo,
                 cells = std::max<double>(1, double(n) / double(per_cell));
    if (w > 0 && h > 0) cell_ = std::max(std::sqrt(w * h / cells), std::max(w, h) / cells);
    else cell_ = std::max(w, h) / cells;
    if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
    nu_ = static_cast<std::int64_t>(w / cell_) + 1;
    nv_ = static_cast<std::int64_t>(h / cell_) + 1;
    start_.assign(static_cast<std::size_t>(nu_ * nv_ + 1), 0);
    cell_of_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      cell_of_[k] = at(iu(u_[k]), iv(v_[k]));
      ++start_[static_cast<std::size_t>(cell_of_[k]) + 1];
    }
    for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    order_.resize(n);
    std::vector<std::int64_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < n; ++k)
      order_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of_[k])]++)] =
          static_cast<std::int32_t>(k);
  }

  // Indices (from 0) of data other than `i` gathered ring by ring until at
  // least `k` of them lie within the rings' guaranteed reach (or all are
  // in); past kMaxRings rings (a datum far from the others) all are taken.
  void gather(std::size_t i, std::int64_t k, std::vector<std::int32_t>& out) const {
    out.clear();
    const std::int64_t cu = iu(u_[i]), cv = iv(v_[i]);
    const std::int64_t rings = std::max(nu_, nv_);
    auto take = [&](std::int64_t a, std::int64_t b) {
      if (a < 0 || b < 0 || a >= nu_ || b >= nv_) return;
      const auto cell = static_cast<std::size_t>(at(a, b));
      for (std::int64_t p = start_[cell]; p < start_[cell + 1]; ++p) {
        const std::int32_t j = order_[static_cast<std::size_t>(p)];
        if (static_cast<std::size_t>(j) != i) out.push_back(j);
      }
    };
    for (std::int64_t r = 0; r <= rings; ++r) {
      if (r > kMaxRings) {
        out.clear();
        for (std::size_t j = 0; j < u_.size(); ++j)
          if (j != i) out.push_back(static_cast<std::int32_t>(j));
        return;
      }
      // The ring's cells: its top and bottom rows whole, its sides between.
      for (std::int64_t a = std::max<std::int64_t>(cu - r, 0); a <= std::min(cu + r, nu_ - 1);
           ++a) {
        take(a, cv - r);
        if (r > 0) take(a, cv + r);
      }
      for (std::int64_t b = std::max<std::int64_t>(cv - r + 1, 0);
           b <= std::min(cv + r - 1, nv_ - 1); ++b) {
        if (r == 0) break;
        take(cu - r, b);
        take(cu + r, b);
      }
      const double reach = static_cast<double>(r) * cell_ * (1 - 1e-9);
      std::int64_t within = 0;
      for (std::int32_t j : out) {
        const double du = u_[static_cast<std::size_t>(j)] - u_[i];
        const double dv = v_[static_cast<std::size_t>(j)] - v_[i];
        within += du * du + dv * dv < reach * reach ? 1 : 0;
      }
      if (within >= k) return;
    }
  }

 private:
  std::int64_t iu(double u) const {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>((u - u0_) / cell_), 0, nu_ - 1);
  }
  std::int64_t iv(double v) const {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>((v - v0_) / cell_), 0, nv_ - 1);
  }
  std::int64_t at(std::int64_t a, std::int64_t b) const { return a * nv_ + b; }

  std::vector<double> u_, v_;
  double u0_ = 0, v0_ = 0, cell_ = 1;
  std::int64_t nu_ = 1, nv_ = 1;
  std::vector<std::int64_t> start_, cell_of_;
  std::vector<std::int32_t> order_;
};

// The q-quantile (the ceil(q * n)-th smallest) of `v`, sorted in place.
ext quantile(std::vector<ext>& v, double q) {
  std::sort(v.begin(), v.end());
  const auto need = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()) - 1e-9));
  return v[std::min(v.size(), std::max<std::size_t>(need, 1)) - 1];
}

}  // namespace

std::int32_t default_nclose(std::int32_t ISTAT) {
  const std::int32_t order = std::clamp(ISTAT, 0, kMaxTrendOrder);
  const std::int32_t n =
      std::min(kBaseNclose + 2 * (polynomial_terms(order) - 1), kMaxSuggestedNclose);
  return std::max(n, order * order + 3);
}

SearchSuggestion suggest_search(const DataSet& data, const VariogramRecord& record,
                                std::int32_t ISTAT, std::int32_t NCLOSE) {
  SearchSuggestion s;
  s.NCLOSE = NCLOSE > 0 ? NCLOSE : default_nclose(ISTAT);
  const std::int64_t n = data.NDATA;
  const std::int32_t conditions = polynomial_terms(std::clamp(ISTAT, 0, kMaxTrendOrder));
  s.edge_wanted = std::min(conditions + kBeyondDrift, s.NCLOSE);
  s.enough_data = n - 1 >= s.edge_wanted;
  const std::int64_t full = std::min<std::int64_t>(s.NCLOSE, n - 1);
  const std::int64_t edge = std::min<std::int64_t>(s.edge_wanted, n - 1);
  const Variogram vg = angle_setup(record);
  const std::int64_t queries = std::min(n, kMaxRadiusQueries);
  s.queried = queries;

  // The program's own distance, so that the float RADIUS holds exactly.
  std::vector<ext> nth_full, nth_edge;
  if (full >= 1) {
    const MetricGrid grid(data, vg, std::max<std::int64_t>(full, 4));
    std::vector<std::int32_t> near;
    std::vector<ext> d;
    for (std::int64_t q = 0; q < queries; ++q) {
      const auto i = static_cast<std::size_t>(q * n / queries);
      grid.gather(i, full, near);
      d.clear();
      const Point p = data.point(static_cast<std::int32_t>(i + 1));
      for (std::int32_t j : near) d.push_back(ADIST(vg, p, data.point(j + 1)));
      std::sort(d.begin(), d.end());
      nth_full.push_back(d[static_cast<std::size_t>(full - 1)]);
      nth_edge.push_back(d[static_cast<std::size_t>(edge - 1)]);
    }
  }
  ext radius = 0;
  if (!nth_full.empty())
    radius = std::max(quantile(nth_full, kCoveredShare), quantile(nth_edge, kEdgeShare));
  // The shortest float not below the distance: the search takes d <= RADIUS.
  const float largest = std::numeric_limits<float>::max();
  float r = radius < static_cast<ext>(largest) ? to_float(radius) : largest;
  while (static_cast<ext>(r) < radius && r < largest)
    r = std::nextafter(r, std::numeric_limits<float>::infinity());
  s.RADIUS = r;
  for (const ext& v : nth_full) s.covered += v <= static_cast<ext>(r) ? 1 : 0;
  for (const ext& v : nth_edge) s.edge_covered += v <= static_cast<ext>(r) ? 1 : 0;
  return s;
}

}  // namespace dk::variogram
