#include "variogram/experimental.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>

#include "base/fd_sink.h"
#include "base/number_text.h"
#include "runs/engine_settings.h"
#include "runs/progress_line.h"

namespace dk::variogram {
namespace {

constexpr int kMapMaxCells = 41;

// Pairs on a direction's boundary must fall on the same side whatever the
// rounding of the sines and cosines: angles within this share of the
// distance of a boundary count as on it.
constexpr double kBoundarySlack = 1e-12;

// Bucket grid over the data, points sorted by cell. Cells of a quarter of the
// cutoff (a little more, so that rounding in the cell index cannot push a
// pair at the cutoff a cell beyond the reach), unless that would give more
// cells than a few per datum: memory stays linear in the data. Of the cells
// within the reach only those that can hold a point within the cutoff of
// some point of the own cell are visited: the visited area is then close to
// the circle of the cutoff.
struct BucketGrid {
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1, reach = 1;
  std::vector<int> span;               // per row offset 0..reach, the column offsets visited
  std::vector<std::uint32_t> start;    // per cell, and one past the last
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
    cell = cutoff / 4 * (1 + 1e-9);
    auto count = [&](double c, double w) { return std::floor(w / c) + 1; };
    while (count(cell, wx) * count(cell, wy) > max_cells) cell *= 2;
    nx = static_cast<int>(count(cell, wx));
    ny = static_cast<int>(count(cell, wy));
    reach = std::max(1, static_cast<int>(std::ceil(cutoff / cell)));
    // Cells dr rows and dc columns apart are at least (dr - 1) and (dc - 1)
    // cells apart.
    const double r = cutoff / cell * (1 + 1e-9);
    for (int dr = 0; dr <= reach; ++dr) {
      const double gap = std::max(0, dr - 1);
      const double room = std::sqrt(std::max(0.0, r * r - gap * gap));
      span.push_back(std::min(reach, static_cast<int>(std::floor(room)) + 1));
    }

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

// The half-turn cut at every direction's edges into elementary arcs, so that
// a pair finds its one arc with a few cross products, and each direction is
// a union of arcs. A pair's vector is taken with the sense that points into
// the upper half-plane (dy > 0, or dy = 0 and dx > 0), angle in [0, 180);
// arc k runs from boundary k - 1 (included) to boundary k (excluded).
struct Arcs {
  std::vector<double> bx, by;  // boundary unit vectors, by increasing angle in (0, 180)
  std::size_t count = 1;
  // Per direction, its arcs and the sense (+1 or -1) that turns the arc's
  // vectors to point along the direction.
  std::vector<std::vector<std::pair<std::size_t, double>>> members;

  explicit Arcs(const DirectionSet& dirs) {
    std::vector<double> edges;
    for (double d : dirs.angles)
      for (double e : {d - dirs.tolerance, d + dirs.tolerance}) {
        const double a = fold_half_turn(e);
        if (a > 0) edges.push_back(a);
      }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (double a : edges) {
      bx.push_back(std::cos(radians(a)));
      by.push_back(std::sin(radians(a)));
    }
    count = edges.size() + 1;
    for (double d : dirs.angles) {
      std::vector<std::pair<std::size_t, double>> m;
      for (std::size_t k = 0; k < count; ++k) {
        const double lo = k == 0 ? 0.0 : edges[k - 1];
        const double hi = k + 1 == count ? 180.0 : edges[k];
        const double mid = (lo + hi) / 2;
        double delta = fold_half_turn(mid - d + 90.0) - 90.0;  // in [-90, 90)
        if (dirs.tolerance >= 90 || (delta >= -dirs.tolerance && delta < dirs.tolerance))
          m.emplace_back(k, std::cos(radians(mid - d)) < 0 ? -1.0 : 1.0);
      }
      members.push_back(std::move(m));
    }
  }
};

// Sums of one block of data, laid out in one array of doubles (counts are
// whole numbers well below 2^53, so exact): the pairs at distance 0, then
// per copy, arc and lag the count, distance, half squared difference and
// lag vector, then the map's cells. Successive pairs of a point mostly fall
// in the same lag and arc; spread over kCopies copies of the sums, their
// additions do not wait for each other.
struct Layout {
  static constexpr std::size_t kCopies = 4;
  std::size_t lags = 0, arcs = 0, map_n = 0;
  std::size_t bins = 2, copy = 0, map = 0, size = 0;
  Layout(int l, std::size_t a, int m)
      : lags(static_cast<std::size_t>(l)), arcs(a), map_n(static_cast<std::size_t>(m)) {
    copy = 5 * lags * arcs;
    map = bins + kCopies * copy;
    size = map + 2 * map_n * map_n;
  }
};

// The pairs of one point with a run of others: those within the cutoff are
// picked out first without a branch (half of them fall beyond it at random,
// which a branch would mispredict), then accumulated.
class PairAccumulator {
 public:
  PairAccumulator(const LagPlan& plan, const Arcs& arcs, const Layout& lay, double map_cell)
      : arcs_(arcs),
        lay_(lay),
        cutoff2_(plan.cutoff * plan.cutoff),
        width_(plan.width),
        inv_width_(1.0 / plan.width),
        lags_(plan.lags),
        inv_map_cell_(1.0 / map_cell),
        map_offset_(static_cast<double>(lay.map_n / 2) + 0.5) {}

  static constexpr std::size_t kChunk = 256;
  struct Scratch {
    double dx[kChunk], dy[kChunk], dz[kChunk], h2[kChunk];
  };

  void run(double* sums, Scratch& t, double xi, double yi, double zi, const double* x,
           const double* y, const double* z, std::size_t n) const {
    for (std::size_t b = 0; b < n; b += kChunk) {
      const std::size_t e = std::min(n, b + kChunk);
      std::size_t m = 0;
      for (std::size_t j = b; j < e; ++j) {
        const double dx = x[j] - xi, dy = y[j] - yi;
        const double h2 = dx * dx + dy * dy;
        t.dx[m] = dx;
        t.dy[m] = dy;
        t.dz[m] = z[j] - zi;
        t.h2[m] = h2;
        m += h2 <= cutoff2_;
      }
      if (lay_.map_n > 0) accumulate<true>(sums, t, m);
      else accumulate<false>(sums, t, m);
    }
  }

 private:
  template <bool kMap>
  void accumulate(double* sums, const Scratch& t, std::size_t m) const {
    const std::size_t nb = arcs_.bx.size();
    const double* const bx = arcs_.bx.data();
    const double* const by = arcs_.by.data();
    const double width = width_, inv_width = inv_width_;
    const int lags = lags_;
    const std::size_t lag_count = lay_.lags, copy = lay_.copy;
    double* const bins = sums + lay_.bins;
    [[maybe_unused]] const double inv_cell = inv_map_cell_, offset = map_offset_;
    [[maybe_unused]] const std::size_t w = lay_.map_n;
    [[maybe_unused]] double* const map = sums + lay_.map;
    for (std::size_t q = 0; q < m; ++q) {
      const double dx = t.dx[q], dy = t.dy[q], dz = t.dz[q], h2 = t.h2[q];
      const double g = 0.5 * dz * dz;
      if (h2 == 0) [[unlikely]] {
        sums[0] += 1;
        sums[1] += g;
        continue;
      }
      const double h = std::sqrt(h2);
      const int k = std::min(lag_index(h, width, inv_width), lags);
      // Into the upper half-plane, then past the boundaries it has reached.
      const bool flip = dy < 0 || (dy == 0 && dx < 0);
      const double px = flip ? -dx : dx, py = flip ? -dy : dy;
      const double slack = -kBoundarySlack * h;
      std::size_t arc = 0;
      for (std::size_t i = 0; i < nb; ++i) arc += bx[i] * py - by[i] * px >= slack;
      double* a = bins + (q % Layout::kCopies) * copy +
                  5 * (arc * lag_count + static_cast<std::size_t>(k - 1));
      a[0] += 1;
      a[1] += h;
      a[2] += g;
      a[3] += px;
      a[4] += py;
      if constexpr (kMap) {
        const double fx = dx * inv_cell + offset, fy = dy * inv_cell + offset;
        const double n = static_cast<double>(w);
        if (fx >= 0 && fx < n && fy >= 0 && fy < n) {
          const std::size_t ix = static_cast<std::size_t>(fx), iy = static_cast<std::size_t>(fy);
          const std::size_t c1 = 2 * ((w - 1 - iy) * w + ix);  // row of the largest hy first
          const std::size_t c2 = 2 * (iy * w + (w - 1 - ix));  // and at -h
          map[c1] += 1;
          map[c1 + 1] += g;
          map[c2] += 1;
          map[c2 + 1] += g;
        }
      }
    }
  }

  const Arcs& arcs_;
  const Layout& lay_;
  double cutoff2_, width_, inv_width_;
  int lags_;
  double inv_map_cell_, map_offset_;
};

// Each pair once: within a cell the later points, then the cells ahead in
// row-major order within the reach.
void block_pairs(const BucketGrid& grid, const PairAccumulator& acc, std::size_t begin,
                 std::size_t end, double* sums) {
  PairAccumulator::Scratch scratch;
  const double* x = grid.x.data();
  const double* y = grid.y.data();
  const double* z = grid.z.data();
  for (std::size_t i = begin; i < end; ++i) {
    const double xi = x[i], yi = y[i], zi = z[i];
    const std::uint32_t own = grid.cell_of[i];
    const int cx = static_cast<int>(own % grid.nx);
    const int cy = static_cast<int>(own / grid.nx);
    acc.run(sums, scratch, xi, yi, zi, x + i + 1, y + i + 1, z + i + 1,
            grid.start[own + 1] - (i + 1));
    for (int dyc = 0; dyc <= grid.reach; ++dyc) {
      const int ry = cy + dyc;
      if (ry >= grid.ny) break;
      // The cells of one row ahead are contiguous in the sorted data.
      const int span = grid.span[dyc];
      const int lo = std::max(0, dyc == 0 ? cx + 1 : cx - span);
      const int hi = std::min(grid.nx - 1, cx + span);
      if (lo > hi) continue;
      const std::size_t row = static_cast<std::size_t>(ry) * grid.nx;
      const std::uint32_t b = grid.start[row + lo], e = grid.start[row + hi + 1];
      acc.run(sums, scratch, xi, yi, zi, x + b, y + b, z + b, e - b);
    }
  }
}

// The data of `s` at the given indices.
Sample subset_of(const Sample& s, const std::vector<std::size_t>& picked) {
  Sample out;
  out.x.reserve(picked.size());
  out.y.reserve(picked.size());
  out.z.reserve(picked.size());
  for (std::size_t i : picked) {
    out.x.push_back(s.x[i]);
    out.y.push_back(s.y[i]);
    out.z.push_back(s.z[i]);
  }
  return out;
}

std::uint64_t scramble(std::uint64_t i) {  // splitmix64's finaliser: a bijection
  i += 0x9e3779b97f4a7c15ULL;
  i = (i ^ (i >> 30)) * 0xbf58476d1ce4e5b9ULL;
  i = (i ^ (i >> 27)) * 0x94d049bb133111ebULL;
  return i ^ (i >> 31);
}

}  // namespace

std::vector<std::size_t> pair_subset(std::size_t n) {
  if (n <= kMaxDataForAllPairs) return {};
  // The keys are distinct (a bijection of distinct i), so the choice has no
  // ties to break.
  std::vector<std::pair<std::uint64_t, std::size_t>> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = {scramble(i), i};
  std::nth_element(keys.begin(), keys.begin() + kMaxDataForAllPairs, keys.end());
  std::vector<std::size_t> picked(kMaxDataForAllPairs);
  for (std::size_t k = 0; k < kMaxDataForAllPairs; ++k) picked[k] = keys[k].second;
  std::sort(picked.begin(), picked.end());
  return picked;
}

std::string subset_note(const Experimental& e) {
  if (e.data_used == e.data) return "";
  return "pairs of " + std::to_string(e.data_used) + " of the " + std::to_string(e.data) +
         " data (a fixed choice, the same on every run); driftkrig-variogram --all-pairs takes every pair";
}

double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

double fold_half_turn(double degrees) {
  double a = std::fmod(degrees, 180.0);
  if (a < 0) a += 180.0;
  if (a >= 180.0) a -= 180.0;
  return a;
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
    p.lag_count = std::max(1.0, std::ceil(p.cutoff / p.width * (1 - 1e-12)));
  } else {
    p.lag_count = kDefaultLagCount;
    p.width = p.cutoff / p.lag_count;
  }
  // NaN (no data, no cutoff) gives no lags.
  p.lags = p.lag_count <= std::numeric_limits<int>::max() ? static_cast<int>(p.lag_count)
           : p.lag_count > 0                              ? std::numeric_limits<int>::max()
                                                          : 0;
  return p;
}

std::int64_t DirectionalVariogram::pairs() const {
  std::int64_t n = 0;
  for (const Lag& l : lags) n += l.pairs;
  return n;
}

std::string angle_label(double degrees) { return shortest_text(degrees); }

Experimental compute_experimental(const Sample& all, const LagPlan& plan, const DirectionSet& dirs,
                                  const ComputeOptions& opt) {
  Experimental out;
  out.plan = plan;
  out.data = all.size();
  const std::vector<std::size_t> picked =
      opt.all_pairs ? std::vector<std::size_t>{} : pair_subset(all.size());
  const Sample chosen = picked.empty() ? Sample{} : subset_of(all, picked);
  const Sample& s = picked.empty() ? all : chosen;
  out.data_used = s.size();
  FdSink err(2);  // written to only where opt.program is set
  if (opt.program && !picked.empty()) {
    err.write(std::string(opt.program) + ": " + subset_note(out) + "\n");
    err.flush();
  }
  // The map: cells of about a lag's width out to the cutoff, at most
  // kMapMaxCells across so that its sums stay small.
  const int map_n = opt.with_map ? std::min(2 * plan.lags + 1, kMapMaxCells) : 0;
  const double map_cell = plan.cutoff / (map_n / 2 + 0.5);
  const Arcs arcs(dirs);
  const Layout lay(plan.lags, arcs.count, map_n);
  const Layout lay_without_map(plan.lags, arcs.count, 0);
  const PairAccumulator acc(plan, arcs, lay, map_cell);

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
    // The data whose pairs are done, shown by the first thread.
    std::atomic<std::int64_t> done{0};
    // Nothing goes to standard output before the pairs are done (and the
    // line erased), so the line may be shown whatever standard output is.
    const StringSink no_output_yet;
    std::optional<ProgressLine> line;
    if (opt.program)
      line.emplace(err, no_output_yet, static_cast<std::int64_t>(n),
                   EngineSettings{}.progress_after, opt.program);
    auto work = [&](bool shows) {
      for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
        const std::size_t begin = n * b / blocks, end = n * (b + 1) / blocks;
        block_pairs(grid, acc, begin, end, &sums[b * lay.size]);
        done += static_cast<std::int64_t>(end - begin);
        if (shows && line) line->update(done);
      }
    };
    const std::size_t threads = std::min<std::size_t>(
        static_cast<std::size_t>(opt.threads > 0 ? opt.threads : usable_cpus()), blocks);
    // As many workers as the system grants; the blocks go to whoever is free.
    std::vector<std::thread> pool;
    try {
      for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work, false);
    } catch (const std::system_error&) {
    }
    work(true);
    for (std::thread& t : pool) t.join();
  }
  std::vector<double> total(lay.size, 0.0);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t k = 0; k < lay.size; ++k) total[k] += sums[b * lay.size + k];

  out.zero_pairs = static_cast<std::int64_t>(total[0]);
  out.zero_semivariance = total[0] > 0 ? total[1] / total[0] : 0;
  for (std::size_t c = 1; c < Layout::kCopies; ++c)  // the copies, in order
    for (std::size_t k = 0; k < lay.copy; ++k)
      total[lay.bins + k] += total[lay.bins + c * lay.copy + k];
  auto bin = [&](std::size_t arc, int k) {
    return &total[lay.bins + 5 * (arc * lay.lags + static_cast<std::size_t>(k))];
  };
  // Sums over arcs, in arc order; the lag vectors turned along the direction.
  auto finish = [&](DirectionalVariogram& v,
                    const std::vector<std::pair<std::size_t, double>>& members, bool omni) {
    v.lags.resize(plan.lags);
    for (int k = 0; k < plan.lags; ++k) {
      double c = 0, h = 0, g = 0, hx = 0, hy = 0;
      for (const auto& [arc, sense] : members) {
        const double* a = bin(arc, k);
        c += a[0];
        h += a[1];
        g += a[2];
        hx += sense * a[3];
        hy += sense * a[4];
      }
      Lag& l = v.lags[k];
      l.pairs = static_cast<std::int64_t>(c);
      if (l.pairs > 0) {
        l.distance = h / c;
        l.semivariance = g / c;
        l.hx = omni ? l.distance : hx / c;
        l.hy = omni ? 0.0 : hy / c;
      }
    }
  };
  std::vector<std::pair<std::size_t, double>> every;
  for (std::size_t k = 0; k < arcs.count; ++k) every.emplace_back(k, 1.0);
  out.all.label = "all";
  finish(out.all, every, true);
  for (std::size_t d = 0; d < dirs.angles.size(); ++d) {
    DirectionalVariogram v;
    v.label = angle_label(dirs.angles[d]);
    v.angle = dirs.angles[d];
    finish(v, arcs.members[d], false);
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

}  // namespace dk::variogram
