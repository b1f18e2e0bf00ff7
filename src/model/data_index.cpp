#include "model/data_index.h"

#include "model/index_kernels.h"

#include <algorithm>
#include <cmath>

namespace dk {
namespace {

// Coordinates up to this size cannot make a float difference overflow, so a
// datum outside the search box can be passed over without computing its
// distance: the full scan could not have failed on it either.
constexpr ext kSafeCoordinate = 1e37;
constexpr std::int64_t kMaxCells = std::int64_t{1} << 22;
// Up to this many accepted candidates the nearest are found by rank (a
// quadratic count, but in vectors); beyond, by selection and sorting.
constexpr std::ptrdiff_t kRankedAtMost = 256;

bool safe(Point p) { return fabs_ext(p.x) <= kSafeCoordinate && fabs_ext(p.y) <= kSafeCoordinate; }

// The list that offering the candidates one by one would leave, where it
// does not depend on their order: when the NCLOSE nearest distances are all
// different and the next one is farther still, every offer keeps exactly
// those (an entry is only ever replaced by a strictly nearer one, and the
// full list always holds the nearest offered so far), and their sorted order
// is the only one. Returns false, the list unset, when distances tie there.
// The candidates are the n first of scratch.js and scratch.dist.
bool take_nearest(SearchScratch& scratch, std::size_t n_candidates, std::int32_t NCLOSE,
                  NeighbourList& list) {
  const auto n = static_cast<std::ptrdiff_t>(n_candidates);
  const std::ptrdiff_t keep = std::min<std::ptrdiff_t>(n, NCLOSE);
  const std::ptrdiff_t look = std::min<std::ptrdiff_t>(n, keep + 1);  // one beyond, if any
  const std::int32_t* const js = scratch.js.data();
  float* const dist = scratch.dist.data();
  // (The ranking writes list slots up to look + 1.)
  if (n <= kRankedAtMost && look + 1 <= kListSlots) {
    // By rank, a vector of distances at a time, straight into the list: the
    // entries above what it keeps may change, and nothing reads them (a
    // failed ranking leaves the list to be filled by offers from the start).
    if (!smallest_in_order(dist, js, static_cast<std::int32_t>(n), static_cast<std::int32_t>(look),
                           list.CINDX.data() + 1, list.CDIST.data() + 1))
      return false;
    list.NFOUND = static_cast<std::int32_t>(keep);
    return true;
  }
  auto& accepted = scratch.accepted;
  accepted.resize(n_candidates);
  for (std::ptrdiff_t k = 0; k < n; ++k) accepted[k] = {js[k], dist[k]};
  const auto nearer = [](const auto& a, const auto& b) { return a.distance < b.distance; };
  if (look < n)
    std::nth_element(accepted.begin(), accepted.begin() + look - 1, accepted.end(), nearer);
  std::sort(accepted.begin(), accepted.begin() + look, nearer);
  for (std::ptrdiff_t k = 1; k < look; ++k)
    if (!(accepted[k - 1].distance < accepted[k].distance)) return false;
  for (std::ptrdiff_t k = 0; k < keep; ++k) {
    list.CINDX[k + 1] = accepted[k].j;
    list.CDIST[k + 1] = accepted[k].distance;
  }
  list.NFOUND = static_cast<std::int32_t>(keep);
  return true;
}

}  // namespace

DataIndex::DataIndex(const DataSet& data, const Variogram& vg, float RADIUS) {
  if (!(vg.RATIO > 0) || data.NDATA == 0) return;
  ext xmin = data.x(1), xmax = xmin, ymin = data.y(1), ymax = ymin;
  for (std::int32_t j = 1; j <= data.NDATA; ++j) {
    if (!safe(data.point(j))) return;
    xmin = std::min<ext>(xmin, data.x(j));
    xmax = std::max<ext>(xmax, data.x(j));
    ymin = std::min<ext>(ymin, data.y(j));
    ymax = std::max<ext>(ymax, data.y(j));
  }

  // Accepted means RATIO v^2 + u^2 <= RADIUS^2 with (u, v) the rotation of
  // (dx, dy) by (COSA, SINA). Over that ellipse |dx| is at most
  // R sqrt(c^2 + s^2 / RATIO) / (c^2 + s^2), and |dy| likewise; the margin
  // covers the rounding of dx and dy to float and of the distance.
  const ext c = vg.COSA, s = vg.SINA, ratio = vg.RATIO, r = RADIUS;
  const ext norm = c * c + s * s;
  const ext margin = 1 + ext(1e-5);
  half_width_ = static_cast<double>(r * sqrt_ext(c * c + s * s / ratio) / norm * margin);
  half_height_ = static_cast<double>(r * sqrt_ext(s * s + c * c / ratio) / norm * margin);

  // About two data per cell over the data's bounding box.
  const ext w = xmax - xmin, h = ymax - ymin;
  const ext cells = std::clamp<ext>(ext(data.NDATA) / 2, 1, kMaxCells);
  ext cell = (w > 0 && h > 0) ? sqrt_ext(w * h / cells) : std::max(w, h) / cells;
  if (!(cell > 0)) cell = 1;  // all data at one place
  nx_ = to_int32(std::min<ext>(kMaxCells, floor_ext(w / cell) + 1));
  ny_ = to_int32(std::min<ext>(kMaxCells / nx_, floor_ext(h / cell) + 1));
  x0_ = static_cast<double>(xmin);
  y0_ = static_cast<double>(ymin);
  inv_cell_ = static_cast<double>(1 / cell);

  const std::size_t ncells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
  cell_start_.assign(ncells + 1, 0);
  std::vector<std::int32_t> cell_of(static_cast<std::size_t>(data.NDATA));
  for (std::int32_t j = 1; j <= data.NDATA; ++j) {
    const auto cidx = static_cast<std::size_t>(cell_y(data.y(j))) * nx_ + cell_x(data.x(j));
    cell_of[j - 1] = static_cast<std::int32_t>(cidx);
    ++cell_start_[cidx + 1];
  }
  for (std::size_t k = 0; k < ncells; ++k) cell_start_[k + 1] += cell_start_[k];
  // Room for the screening's whole vectors past the last datum.
  items_.resize(static_cast<std::size_t>(data.NDATA) + kScreenSlack);
  xs_.resize(static_cast<std::size_t>(data.NDATA) + kScreenSlack);
  ys_.resize(static_cast<std::size_t>(data.NDATA) + kScreenSlack);
  std::vector<std::int32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (std::int32_t j = 1; j <= data.NDATA; ++j) {  // ascending within each cell
    const auto slot = static_cast<std::size_t>(fill[cell_of[j - 1]]++);
    items_[slot] = j;
    xs_[slot] = data.x(j);
    ys_[slot] = data.y(j);
  }
  usable_ = true;
}

namespace {

// floor(k) clamped to 0..n-1, for k not NaN: below 0 it is 0, and from 0 on
// truncation is the floor (without a call to floor).
std::int32_t clamped_floor(double k, std::int32_t n) {
  if (!(k >= 0)) return 0;
  if (k >= n - 1) return n - 1;
  return static_cast<std::int32_t>(k);
}

}  // namespace

std::int32_t DataIndex::cell_x(double x) const { return clamped_floor((x - x0_) * inv_cell_, nx_); }

std::int32_t DataIndex::cell_y(double y) const { return clamped_floor((y - y0_) * inv_cell_, ny_); }

void DataIndex::search(const DataSet& data, const Variogram& vg, const SearchParams& sp,
                       Point target, std::int32_t excluded, NeighbourList& list,
                       SearchScratch& scratch) const {
  if (!usable_ || !safe(target)) {
    dk::search(data, vg, sp, target, excluded, list);
    return;
  }
  list.NFOUND = 0;
  if (!(sp.RADIUS >= 0)) return;  // nothing can be accepted
  const double tx = target.x, ty = target.y;
  // The cell computation is monotone in the coordinate, so every datum inside
  // the box lies in one of these cells.
  const std::int32_t cx0 = cell_x(tx - half_width_), cx1 = cell_x(tx + half_width_);
  const std::int32_t cy0 = cell_y(ty - half_height_), cy1 = cell_y(ty + half_height_);
  const std::int64_t box_cells = std::int64_t{cx1 - cx0 + 1} * std::int64_t{cy1 - cy0 + 1};
  if (2 * box_cells > std::int64_t{nx_} * ny_) {
    dk::search(data, vg, sp, target, excluded, list);  // the scan is cheaper
    return;
  }

  // The radius test and the rounded distance in double wherever they are
  // sure to be those of the extended ADIST, which decides the rest. With
  // RATIO > 0 the double q lies within 6 units of its 53rd bit of the
  // extended one, and the double distance within 4 of the extended distance
  // (model/anisotropic_distance.h); so q more than a relative 1e-12 away
  // from RADIUS^2 (exact in double) settles the test, and a distance clear
  // of the float midpoints (base/float_midpoints.h) settles its float.
  const ext radius = sp.RADIUS;
  const double r2 = static_cast<double>(sp.RADIUS) * sp.RADIUS;
  const RadiusScreen screen{vg.COSA, vg.SINA, vg.RATIO, r2 * (1 - 1e-12), r2 * (1 + 1e-12)};
  auto& ranges = scratch.ranges;
  ranges.clear();
  std::size_t reach = 0;  // candidates at most
  for (std::int32_t cy = cy0; cy <= cy1; ++cy) {
    const std::size_t row = static_cast<std::size_t>(cy) * nx_;
    const auto begin = static_cast<std::size_t>(cell_start_[row + cx0]);
    const auto end = static_cast<std::size_t>(cell_start_[row + cx1 + 1]);
    if (begin == end) continue;
    ranges.push_back({begin, end});
    reach += end - begin;
  }
  if (scratch.js.size() < reach + kScreenSlack) {
    scratch.js.resize(reach + kScreenSlack);
    scratch.dist.resize(reach + kScreenSlack);
  }
  std::size_t unsure = 0;
  std::size_t found =
      screen_candidates(screen, target, xs_.data(), ys_.data(), items_.data(), ranges.data(),
                        ranges.size(), scratch.js.data(), scratch.dist.data(), &unsure);
  std::int32_t* const js = scratch.js.data();
  float* const dist = scratch.dist.data();
  if (unsure != 0 || excluded != kNoExclusion) {
    // The excluded datum out, and the extended arithmetic where the double
    // one could not decide: the candidates that stay, in the same order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found; ++i) {
      const std::int32_t j = js[i];
      if (j == excluded) continue;
      float d = dist[i];
      if (std::isnan(d)) {
        const ext e = ADIST(vg, target, data.point(j));
        if (!(e <= radius)) continue;
        d = store(e);
      }
      js[kept] = j;
      dist[kept] = d;
      ++kept;
    }
    found = kept;
  }
  if (take_nearest(scratch, found, sp.NCLOSE, list)) return;
  // Ties: the list depends on the order of the candidates; feed them as the
  // scan would, by increasing index.
  auto& accepted = scratch.accepted;
  accepted.resize(found);
  for (std::size_t i = 0; i < found; ++i) accepted[i] = {js[i], dist[i]};
  std::sort(accepted.begin(), accepted.end(),
            [](const auto& a, const auto& b) { return a.j < b.j; });
  for (const auto& a : accepted) offer_rounded(list, sp.NCLOSE, a.j, a.distance);
}

}  // namespace dk
