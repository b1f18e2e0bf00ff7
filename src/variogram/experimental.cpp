#include "variogram/experimental.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

namespace dk::vario {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMapMaxCells = 41;

// Pairs on a direction's boundary must fall on the same side whatever the
// rounding of the sines and cosines: angles within this share of the
// distance of a boundary count as on it.
constexpr double kBoundarySlack = 1e-12;

// Bucket grid over the data, points sorted by cell. Cells of half the cutoff
// (a little more, so that rounding in the cell index cannot push a pair at
// the cutoff two cells beyond the reach), unless that would give more cells
// than a few per datum: memory stays linear in the data.
struct BucketGrid {
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1, reach = 1;
  std::vector<std::uint32_t> start;  // per cell, and one past the last
  std::vector<std::uint32_t> cell_of;  // per sorted point
  std::vector<double> x, y, z;         // sorted by cell

  BucketGrid(const Sample& s, double cutoff) {
    const std::size_t n = s.size();
    const auto [xlo, xhi] = std::minmax_element(s.x.begin(), s.x.end());
    const auto [ylo, yhi] = std::minmax_element(s.y.begin(), s.y.end());
    x0 = *xlo;
    y0 = *ylo;
    const double wx = *xhi - x0, wy = *yhi - y0;
    const double max_cells = 4.0 * static_cast<double>(n) + 64.0;
    cell = cutoff / 2 * (1 + 1e-9);
    auto count = [&](double c, double w) { return std::floor(w / c) + 1; };
    while (count(cell, wx) * count(cell, wy) > max_cells) cell *= 2;
    nx = static_cast<int>(count(cell, wx));
    ny = static_cast<int>(count(cell, wy));
    reach = std::max(1, static_cast<int>(std::ceil(cutoff / cell)));

    std::vector<std::uint32_t> c(n);
    start.assign(static_cast<std::size_t>(nx) * ny + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const int cx = std::min(nx - 1, static_cast<int>((s.x[i] - x0) / cell));
      const int cy = std::min(ny - 1, static_cast<int>((s.y[i] - y0) / cell));
      c[i] = static_cast<std::uint32_t>(cy) * nx + cx;
      ++start[c[i] + 1];
    }
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    x.resize(n);
    y.resize(n);
    z.resize(n);
    cell_of.resize(n);
    for (std::size_t i = 0; i < n; ++i) {  // stable: data order within a cell
      const std::uint32_t k = fill[c[i]]++;
      x[k] = s.x[i];
      y[k] = s.y[i];
      z[k] = s.z[i];
      cell_of[k] = c[i];
    }
  }
};

struct DirectionTest {
  double ex, ey;   // along the direction
  double lx, ly;   // lower boundary (clockwise edge), included
  double ux, uy;   // upper boundary, excluded
  bool everything; // tolerance 90: every pair
};

// Sums of one block of data, laid out in one array of doubles (counts are
// whole numbers well below 2^53, so exact).
struct Layout {
  int lags = 0, dirs = 0, map_n = 0;
  std::size_t omni = 2, dir = 0, map = 0, size = 0;
  Layout(int l, int d, int m) : lags(l), dirs(d), map_n(m) {
    dir = omni + 3 * static_cast<std::size_t>(lags);
    map = dir + 5 * static_cast<std::size_t>(lags) * dirs;
    size = map + 2 * static_cast<std::size_t>(map_n) * map_n;
  }
};

class PairAccumulator {
 public:
  PairAccumulator(const LagPlan& plan, const std::vector<DirectionTest>& dirs, const Layout& lay,
                  double map_cell)
      : plan_(plan), dirs_(dirs), lay_(lay), cutoff2_(plan.cutoff * plan.cutoff),
        map_cell_(map_cell), half_(lay.map_n / 2) {}

  void pair(double* sums, double dx, double dy, double dz) const {
    const double h2 = dx * dx + dy * dy;
    if (h2 > cutoff2_) return;
    const double g = 0.5 * dz * dz;
    if (h2 == 0) {
      sums[0] += 1;
      sums[1] += g;
      return;
    }
    const double h = std::sqrt(h2);
    if (h > plan_.cutoff) return;
    const int k = std::min(lag_of(h, plan_.width), plan_.lags) - 1;
    double* o = sums + lay_.omni + 3 * static_cast<std::size_t>(k);
    o[0] += 1;
    o[1] += h;
    o[2] += g;
    const double slack = kBoundarySlack * h;
    for (std::size_t d = 0; d < dirs_.size(); ++d) {
      const DirectionTest& t = dirs_[d];
      double px = dx, py = dy;
      if (t.ex * px + t.ey * py < 0) {
        px = -px;
        py = -py;
      }
      if (!t.everything) {
        if (t.lx * py - t.ly * px < -slack) continue;   // clockwise of the lower edge
        if (t.ux * py - t.uy * px >= -slack) continue;  // on or beyond the upper edge
      }
      double* a = sums + lay_.dir + 5 * (d * plan_.lags + static_cast<std::size_t>(k));
      a[0] += 1;
      a[1] += h;
      a[2] += g;
      a[3] += px;
      a[4] += py;
    }
    if (lay_.map_n > 0) {
      const double fx = std::floor(dx / map_cell_ + 0.5);
      const double fy = std::floor(dy / map_cell_ + 0.5);
      if (std::fabs(fx) <= half_ && std::fabs(fy) <= half_) {
        const int ix = static_cast<int>(fx) + half_, iy = static_cast<int>(fy) + half_;
        const int n = lay_.map_n;
        double* m = sums + lay_.map;
        const std::size_t c1 = 2 * (static_cast<std::size_t>(n - 1 - iy) * n + ix);
        const std::size_t c2 = 2 * (static_cast<std::size_t>(iy) * n + (n - 1 - ix));
        m[c1] += 1;
        m[c1 + 1] += g;
        m[c2] += 1;
        m[c2 + 1] += g;
      }
    }
  }

 private:
  const LagPlan& plan_;
  const std::vector<DirectionTest>& dirs_;
  const Layout& lay_;
  double cutoff2_, map_cell_;
  int half_;
};

// Each pair once: within a cell the later points, then the cells ahead in
// row-major order within the reach.
void block_pairs(const BucketGrid& grid, const PairAccumulator& acc, std::size_t begin,
                 std::size_t end, double* sums) {
  for (std::size_t i = begin; i < end; ++i) {
    const double xi = grid.x[i], yi = grid.y[i], zi = grid.z[i];
    const int cx = static_cast<int>(grid.cell_of[i] % grid.nx);
    const int cy = static_cast<int>(grid.cell_of[i] / grid.nx);
    for (std::uint32_t j = static_cast<std::uint32_t>(i) + 1; j < grid.start[grid.cell_of[i] + 1];
         ++j)
      acc.pair(sums, grid.x[j] - xi, grid.y[j] - yi, grid.z[j] - zi);
    for (int dyc = 0; dyc <= grid.reach; ++dyc) {
      const int ry = cy + dyc;
      if (ry >= grid.ny) break;
      for (int dxc = dyc == 0 ? 1 : -grid.reach; dxc <= grid.reach; ++dxc) {
        const int rx = cx + dxc;
        if (rx < 0 || rx >= grid.nx) continue;
        const std::size_t c = static_cast<std::size_t>(ry) * grid.nx + rx;
        for (std::uint32_t j = grid.start[c]; j < grid.start[c + 1]; ++j)
          acc.pair(sums, grid.x[j] - xi, grid.y[j] - yi, grid.z[j] - zi);
      }
    }
  }
}

double radians(double degrees) { return degrees * (kPi / 180.0); }

}  // namespace

int lag_of(double h, double width) {
  int k = static_cast<int>(std::ceil(h / width));
  if (k < 1) k = 1;
  while (k > 1 && (k - 1) * width >= h) --k;
  while (k * width < h) ++k;
  return k;
}

LagPlan plan_lags(const Sample& s, std::optional<double> cutoff, std::optional<double> width) {
  LagPlan p;
  if (cutoff) {
    p.cutoff = *cutoff;
  } else if (s.size() > 0) {
    const auto [xlo, xhi] = std::minmax_element(s.x.begin(), s.x.end());
    const auto [ylo, yhi] = std::minmax_element(s.y.begin(), s.y.end());
    p.cutoff = std::hypot(*xhi - *xlo, *yhi - *ylo) * kDefaultCutoffShareOfDiagonal;
  }
  if (width) {
    p.width = *width;
    p.lags = std::max(1, static_cast<int>(std::ceil(p.cutoff / p.width * (1 - 1e-12))));
  } else {
    p.lags = kDefaultLagCount;
    p.width = p.cutoff / p.lags;
  }
  return p;
}

std::int64_t DirectionalVariogram::pairs() const {
  std::int64_t n = 0;
  for (const Lag& l : lags) n += l.pairs;
  return n;
}

std::string angle_label(double degrees) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, degrees);
  return std::string(buf, r.ptr);
}

Experimental compute_experimental(const Sample& s, const LagPlan& plan,
                                  const DirectionSet& dirs, const ComputeOptions& opt) {
  Experimental out;
  out.plan = plan;
  // The map: cells of about a lag's width out to the cutoff, at most
  // kMapMaxCells across so that its sums stay small.
  const int map_n = opt.with_map ? std::min(2 * plan.lags + 1, kMapMaxCells) : 0;
  const double map_cell = plan.cutoff / (map_n / 2 + 0.5);
  const Layout lay(plan.lags, static_cast<int>(dirs.angles.size()), map_n);
  const Layout lay_without_map(plan.lags, static_cast<int>(dirs.angles.size()), 0);

  std::vector<DirectionTest> tests;
  for (double a : dirs.angles) {
    const double t = dirs.tolerance;
    tests.push_back({std::cos(radians(a)), std::sin(radians(a)), std::cos(radians(a - t)),
                     std::sin(radians(a - t)), std::cos(radians(a + t)),
                     std::sin(radians(a + t)), t >= 90});
  }
  const PairAccumulator acc(plan, tests, lay, map_cell);

  const std::size_t n = s.size();
  // Fixed blocks of the sorted data, whatever the number of threads (and
  // whether the map is drawn, so that the numbers printed never depend on
  // it); few enough that their sums stay small beside the data.
  std::size_t blocks = std::max<std::size_t>(1, (n + 127) / 128);
  blocks = std::min<std::size_t>(blocks, 512);
  blocks = std::min<std::size_t>(
      blocks, std::max<std::size_t>(1, (std::size_t{1} << 22) / lay_without_map.size));
  std::vector<double> sums(blocks * lay.size, 0.0);

  if (n > 0 && plan.cutoff > 0) {
    const BucketGrid grid(s, plan.cutoff);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t b; (b = next.fetch_add(1)) < blocks;)
        block_pairs(grid, acc, n * b / blocks, n * (b + 1) / blocks, &sums[b * lay.size]);
    };
    std::size_t threads = opt.threads > 0 ? static_cast<std::size_t>(opt.threads)
                                          : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, blocks);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  std::vector<double> total(lay.size, 0.0);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t k = 0; k < lay.size; ++k) total[k] += sums[b * lay.size + k];

  out.zero_pairs = static_cast<std::int64_t>(total[0]);
  out.zero_semivariance = total[0] > 0 ? total[1] / total[0] : 0;
  out.all.label = "all";
  out.all.lags.resize(plan.lags);
  for (int k = 0; k < plan.lags; ++k) {
    const double* o = &total[lay.omni + 3 * static_cast<std::size_t>(k)];
    Lag& l = out.all.lags[k];
    l.pairs = static_cast<std::int64_t>(o[0]);
    if (l.pairs > 0) {
      l.distance = o[1] / o[0];
      l.semivariance = o[2] / o[0];
      l.hx = l.distance;
    }
  }
  for (std::size_t d = 0; d < dirs.angles.size(); ++d) {
    DirectionalVariogram v;
    v.label = angle_label(dirs.angles[d]);
    v.angle = dirs.angles[d];
    v.lags.resize(plan.lags);
    for (int k = 0; k < plan.lags; ++k) {
      const double* a = &total[lay.dir + 5 * (d * plan.lags + static_cast<std::size_t>(k))];
      Lag& l = v.lags[k];
      l.pairs = static_cast<std::int64_t>(a[0]);
      if (l.pairs > 0) {
        l.distance = a[1] / a[0];
        l.semivariance = a[2] / a[0];
        l.hx = a[3] / a[0];
        l.hy = a[4] / a[0];
      }
    }
    out.directions.push_back(std::move(v));
  }
  if (map_n > 0) {
    out.map.n = map_n;
    out.map.cell = map_cell;
    const std::size_t cells = static_cast<std::size_t>(map_n) * map_n;
    out.map.gamma.resize(cells);
    out.map.pairs.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
      const double* m = &total[lay.map + 2 * c];
      out.map.pairs[c] = static_cast<std::int64_t>(m[0]);
      out.map.gamma[c] = m[0] > 0 ? m[1] / m[0] : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return out;
}

}  // namespace dk::vario
