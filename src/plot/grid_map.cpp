/*
 * Reduces a grid of estimates and variances to bins as nodes arrive, then draws two maps side by
 * side: mean estimate and mean standard deviation. The constructor fixes the bin counts and panel
 * size, on which all later steps rely. add() sums each node into its bin and tracks the limits for
 * the colour scales. render_png() shows what has been added by then and leaves the bins unchanged.
 * The pixel lookups use the same bin and layout arithmetic as the drawing, so they point into the
 * cell painted for a node.
 */
#include "plot/grid_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plot/canvas.h"
#include "plot/chart.h"

namespace dk::plot {

namespace {
// Picture layout around each panel, in pixels.
constexpr int kLeftMargin = 84;  // y ticks, their labels and the axis label
constexpr int kBarGap = 18;      // panel to colour bar
constexpr int kBarWidth = 16;
constexpr int kBarLabels = 72;  // colour bar tick labels
constexpr int kTop = 80;        // title and panel title
constexpr int kBottom = 78;     // x ticks, axis label, legend line
constexpr int kGroupWidth = kLeftMargin + kBarGap + kBarWidth + kBarLabels;

constexpr Rgb kMarkerFill{0x1A, 0x1A, 0x1A};
constexpr Rgb kMarkerOutline{0xFF, 0xFF, 0xFF};
}  // namespace

GridMapBuilder::GridMapBuilder(GridMapSetup setup) : setup_(std::move(setup)) {
  const std::int64_t nr = std::max<std::int64_t>(setup_.nrow, 0);
  const std::int64_t nc = std::max<std::int64_t>(setup_.ncol, 0);
  // Panel shape from the grid's extent (its node counts when the extent is
  // degenerate), a thin grid kept at least a fifth of the panel wide.
  double xs = setup_.x_max - setup_.x_min, ys = setup_.y_max - setup_.y_min;
  // Written as a negation so that NaN limits also take this branch.
  if (!(xs > 0 && ys > 0 && std::isfinite(xs) && std::isfinite(ys))) {
    xs = static_cast<double>(std::max<std::int64_t>(nc, 1));
    ys = static_cast<double>(std::max<std::int64_t>(nr, 1));
  }
  const double aspect = std::clamp(xs / ys, 0.2, 5.0);
  int target_w = kMaxPanelPixels, target_h = kMaxPanelPixels;
  if (aspect >= 1) {
    target_h = static_cast<int>(std::lround(kMaxPanelPixels / aspect));
  } else {
    target_w = static_cast<int>(std::lround(kMaxPanelPixels * aspect));
  }
  // There are no more bins than nodes or pixels, so a bin has at least one of each. For instance,
  // 200 columns on a target of 500 pixels would get 2 pixels each and a panel 400 wide.
  bins_x_ = static_cast<int>(std::min<std::int64_t>(nc, target_w));
  bins_y_ = static_cast<int>(std::min<std::int64_t>(nr, target_h));
  // Whole pixels per bin, equal for all bins, so small grids draw even blocks.
  panel_w_ = bins_x_ > 0 ? bins_x_ * (target_w / bins_x_) : target_w;
  panel_h_ = bins_y_ > 0 ? bins_y_ * (target_h / bins_y_) : target_h;
  bins_.resize(static_cast<std::size_t>(bins_x_) * bins_y_);
}

// Columns count from 1. The zero-based position from the left is scaled by bins over columns, and
// integer division keeps the result below bins_x_: with 1000 columns and 400 bins, position 999
// gives 399. The product is formed in 64 bits before the cast.
int GridMapBuilder::bin_x(std::int64_t col) const {
  if (setup_.ncol <= 0) return 0;
  const std::int64_t c = setup_.cols_left_right ? col - 1 : setup_.ncol - col;
  return static_cast<int>(c * bins_x_ / setup_.ncol);
}

// Bin 0 is the top of the panel, so rows stored bottom up are counted from the other end: row nrow
// then lands in bin 0.
int GridMapBuilder::bin_y(std::int64_t row) const {
  if (setup_.nrow <= 0) return 0;
  const std::int64_t r = setup_.rows_top_down ? row - 1 : setup_.nrow - row;
  return static_cast<int>(r * bins_y_ / setup_.nrow);
}

void GridMapBuilder::add(std::int64_t row, std::int64_t col, float estimate, float variance) {
  if (row < 1 || row > setup_.nrow || col < 1 || col > setup_.ncol) return;
  // A node counts only when both numbers are finite, since the two sums share one count.
  if (!std::isfinite(estimate) || !std::isfinite(variance)) return;
  const double est = estimate;
  // A negative variance is taken as 0. Standard deviations are averaged, not variances: nodes with
  // variances 1 and 9 give a mean of 2, not the square root of 5.
  const double sd = std::sqrt(std::max(0.0, static_cast<double>(variance)));
  Bin& b = bins_[static_cast<std::size_t>(bin_y(row)) * bins_x_ + bin_x(col)];
  b.estimate_sum += est;
  b.stddev_sum += sd;
  ++b.count;
  // The first node sets the limits, so the members' initial values do not widen the scales. The
  // limits are those of single nodes, and the bin means lie within them.
  if (!any_) {
    est_lo_ = est_hi_ = est;
    sd_lo_ = sd_hi_ = sd;
    any_ = true;
  } else {
    est_lo_ = std::min(est_lo_, est);
    est_hi_ = std::max(est_hi_, est);
    sd_lo_ = std::min(sd_lo_, sd);
    sd_hi_ = std::max(sd_hi_, sd);
  }
}

int GridMapBuilder::width() const { return 2 * (kGroupWidth + panel_w_) + 16; }
int GridMapBuilder::height() const { return kTop + panel_h_ + kBottom; }

std::pair<double, double> GridMapBuilder::estimate_limits() const { return {est_lo_, est_hi_}; }
std::pair<double, double> GridMapBuilder::stddev_limits() const { return {sd_lo_, sd_hi_}; }

GridMapBuilder::Pixel GridMapBuilder::bin_centre(int bx, int by) const {
  const int bw = bins_x_ > 0 ? panel_w_ / bins_x_ : 0;
  const int bh = bins_y_ > 0 ? panel_h_ / bins_y_ : 0;
  return {kLeftMargin + bx * bw + bw / 2, kTop + by * bh + bh / 2};
}

GridMapBuilder::Pixel GridMapBuilder::estimate_pixel(std::int64_t row, std::int64_t col) const {
  return bin_centre(bin_x(col), bin_y(row));
}

GridMapBuilder::Pixel GridMapBuilder::stddev_pixel(std::int64_t row, std::int64_t col) const {
  Pixel p = estimate_pixel(row, col);
  // Has to equal the offset of the second panel in render_png().
  p.x += kGroupWidth + panel_w_;
  return p;
}

std::string GridMapBuilder::render_png() const {
  Canvas canvas(width(), height());
  canvas.text(width() / 2.0, 14, setup_.title, kTitleFont, Align::centre, Align::start, true);

  const Range xr = usable_range(setup_.x_min, setup_.x_max);
  const Range yr = usable_range(setup_.y_min, setup_.y_max);
  const int bw = bins_x_ > 0 ? panel_w_ / bins_x_ : 0;
  const int bh = bins_y_ > 0 ? panel_h_ / bins_y_ : 0;
  bool any_blank = false;

  for (int panel = 0; panel < 2; ++panel) {
    const bool sd = panel == 1;
    const int left = kLeftMargin + panel * (kGroupWidth + panel_w_);
    const double lo = sd ? sd_lo_ : est_lo_, hi = sd ? sd_hi_ : est_hi_;
    // Starts as background, so bins without a node stay blank.
    std::vector<Rgb> pixels(static_cast<std::size_t>(panel_w_) * panel_h_, kBackground);
    for (int by = 0; by < bins_y_; ++by) {
      for (int bx = 0; bx < bins_x_; ++bx) {
        const Bin& b = bins_[static_cast<std::size_t>(by) * bins_x_ + bx];
        if (b.count == 0) {
          any_blank = true;
          continue;
        }
        const double v = (sd ? b.stddev_sum : b.estimate_sum) / b.count;
        const Rgb c = colour_map(colour_position(v, lo, hi));
        // panel_w_ is exactly bins_x_ * bw, so the blocks tile the buffer with nothing left over.
        // With blocks of 3 by 3 pixels, bin bx 2, by 1 fills columns 6 to 8 of rows 3 to 5.
        for (int j = 0; j < bh; ++j) {
          auto row = pixels.begin() + static_cast<std::ptrdiff_t>(by * bh + j) * panel_w_;
          std::fill_n(row + bx * bw, bw, c);
        }
      }
    }
    // The cells are opaque, so they have to go down before the data markers.
    canvas.put_pixels(pixels, panel_w_, panel_h_, left, kTop);

    Frame f;
    f.left = left;
    f.top = kTop;
    f.width = panel_w_;
    f.height = panel_h_;
    f.x_lo = xr.lo;
    f.x_hi = xr.hi;
    f.y_lo = yr.lo;
    f.y_hi = yr.hi;
    canvas.clip(f.left, f.top, f.width, f.height);
    const double r = setup_.data_xy.size() > 2000 ? 2.0 : 3.0;
    for (const auto& [x, y] : setup_.data_xy) {
      if (std::isfinite(x) && std::isfinite(y)) {
        canvas.disc(f.px(x), f.py(y), r, kMarkerFill, 1, kMarkerOutline, 1);
      }
    }
    canvas.unclip();
    draw_axes(canvas, f, "x", "y");
    draw_panel_title(canvas, f, sd ? "Kriging standard deviation" : "Estimate");
    if (any_) {
      draw_colour_bar(canvas, f.right() + kBarGap, f.top, kBarWidth, f.height, lo, hi, "");
    }
  }

  // Legend line: what the marks mean, and how a large grid was reduced.
  double x = kLeftMargin;
  const double y = height() - 16;
  // Each entry moves x past its own mark and text plus a gap of 24, so an entry that is left out
  // takes no room.
  if (!setup_.data_xy.empty()) {
    canvas.disc(x + 4, y, 3, kMarkerFill, 1, kMarkerOutline, 1);
    canvas.text(x + 13, y, "data location", kTickFont, Align::start, Align::centre);
    x += 13 + canvas.text_width("data location", kTickFont) + 24;
  }
  if (any_blank) {
    canvas.stroke_rect(x + 0.5, y - 5.5, 10, 10, 1, kInk);
    canvas.text(x + 16, y, "no estimate (blank)", kTickFont, Align::start, Align::centre);
    x += 16 + canvas.text_width("no estimate (blank)", kTickFont) + 24;
  }
  if (bins_x_ < setup_.ncol || bins_y_ < setup_.nrow) {
    canvas.text(x, y,
                std::to_string(setup_.ncol) + " x " + std::to_string(setup_.nrow) +
                    " nodes shown in " + std::to_string(bins_x_) + " x " + std::to_string(bins_y_) +
                    " cells, each the mean of its nodes",
                kTickFont, Align::start, Align::centre);
  }
  if (!any_) {
    canvas.text(width() / 2.0, kTop + panel_h_ / 2.0, "no estimates", kLabelFont, Align::centre,
                Align::centre);
  }
  return canvas.png();
}

}  // namespace dk::plot
