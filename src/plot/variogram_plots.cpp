/*
 * Draws a variogram picture and returns it as PNG bytes. render_variogram_png sizes the canvas
 * from the number of panels, takes one Extent over the curves, then places the curve panels left
 * to right and top to bottom, with the map panel, when there is one, in the next slot. draw_curve
 * and draw_map each set up a Frame that turns data values into pixels. The legend and model text
 * go below the last row, and the legend quotes the same pairs_max that sizes the discs.
 */
#include "plot/variogram_plots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/canvas.h"
#include "plot/chart.h"

namespace dk::plot {

namespace {
// Panels on a grid of cells, three to a row.
constexpr int kColumns = 3;
constexpr int kCellWidth = 410, kCellHeight = 340;
constexpr int kFrameLeft = 78, kFrameTop = 44;  // within a cell
constexpr int kFrameWidth = 300, kFrameHeight = 232;
constexpr int kTop = 44;     // picture title
constexpr int kBottom = 64;  // legend and model text

constexpr Rgb kPoint{0x2C, 0x5F, 0x9E};
constexpr Rgb kModel{0xD5, 0x5E, 0x00};
constexpr Rgb kMuted{0x66, 0x66, 0x66};

bool finite(double v) { return std::isfinite(v); }

struct Extent {
  double h_max = 0, gamma_max = 0;
  std::int64_t pairs_max = 0;
};

// One scale for every direction, so that the panels compare at a glance.
Extent extent_of(const std::vector<VariogramCurve>& curves) {
  Extent e;
  for (const VariogramCurve& c : curves) {
    for (const LagPoint& p : c.lags) {
      // The same test as in draw_curve, so that a lag that is not drawn cannot stretch the shared
      // scale.
      if (p.pairs <= 0 || !finite(p.distance) || !finite(p.semivariance)) continue;
      e.h_max = std::max(e.h_max, p.distance);
      e.gamma_max = std::max(e.gamma_max, p.semivariance);
      e.pairs_max = std::max(e.pairs_max, p.pairs);
    }
    for (const auto& [h, g] : c.model) {
      if (!finite(h) || !finite(g)) continue;
      e.h_max = std::max(e.h_max, h);
      e.gamma_max = std::max(e.gamma_max, g);
    }
  }
  return e;
}

void draw_curve(Canvas& canvas, double left, double top, const VariogramCurve& curve,
                const Extent& e) {
  Frame f;
  f.left = left + kFrameLeft;
  f.top = top + kFrameTop;
  f.width = kFrameWidth;
  f.height = kFrameHeight;
  f.x_lo = 0;
  // Headroom keeps the largest value off the frame edge; with nothing to show the extent falls
  // back to 1, since an extent of zero could not be mapped to pixels.
  f.x_hi = e.h_max > 0 ? e.h_max * 1.05 : 1;
  f.y_lo = 0;
  f.y_hi = e.gamma_max > 0 ? e.gamma_max * 1.1 : 1;
  AxesStyle style;
  style.grid_lines = true;
  draw_axes(canvas, f, "lag distance", "semivariance", style);
  canvas.clip(f.left, f.top, f.width, f.height);
  cairo_t* cr = canvas.cr();
  bool started = false;
  for (const auto& [h, g] : curve.model) {
    // A non-finite sample ends the current stretch, and the next finite one begins another with a
    // move, so the model line shows a gap instead of bridging it.
    if (!finite(h) || !finite(g)) {
      started = false;
      continue;
    }
    if (started) cairo_line_to(cr, f.px(h), f.py(g));
    else cairo_move_to(cr, f.px(h), f.py(g));
    started = true;
  }
  canvas.colour(kModel);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  bool any = false;
  for (const LagPoint& p : curve.lags) {
    if (p.pairs <= 0 || !finite(p.distance) || !finite(p.semivariance)) continue;
    const double a = e.pairs_max > 0 ? static_cast<double>(p.pairs) / e.pairs_max : 0;
    // The square root makes the disc's area follow the pairs: 25 pairs against a largest of 100
    // give radius 3.5, half of 7. Below about 4.6% of the largest the radius stays at 1.5, so
    // sparse lags remain visible.
    canvas.disc(f.px(p.distance), f.py(p.semivariance), std::max(1.5, 7 * std::sqrt(a)), kPoint,
                0.8, kBackground, 0.8);
    any = true;
  }
  canvas.unclip();
  draw_panel_title(canvas, f, curve.label == "all" ? "All directions" : "Direction " + curve.label);
  if (!any) {
    canvas.text(f.left + f.width / 2, f.top + f.height / 2, "no pairs", kLabelFont, Align::centre,
                Align::centre, false, kMuted);
  }
}

void draw_map(Canvas& canvas, double left, double top, const VariogramMapGrid& map) {
  const int n = map.n;
  // Whole pixels per cell: n = 50 gives blocks of 4 and a side of 200. With n = 300 the block is
  // held at 1 and the side is cut to 232, so some cells get no pixel.
  const int block = std::max(1, std::min(kFrameHeight, kFrameWidth) / n);
  const int side = std::min(n * block, std::min(kFrameHeight, kFrameWidth));
  const double half = map.cell > 0 && finite(map.cell) ? n * map.cell / 2 : n / 2.0;
  Frame f;
  f.left = left + kFrameLeft;
  f.top = top + kFrameTop;
  f.width = f.height = side;
  f.x_lo = f.y_lo = -half;
  f.x_hi = f.y_hi = half;

  double lo = INFINITY, hi = -INFINITY;
  // A gamma shorter than n x n leaves its missing cells blank instead of being read past its end.
  const std::size_t cells = std::min(map.gamma.size(), static_cast<std::size_t>(n) * n);
  for (std::size_t i = 0; i < cells; ++i) {
    if (finite(map.gamma[i])) {
      lo = std::min(lo, map.gamma[i]);
      hi = std::max(hi, map.gamma[i]);
    }
  }
  const bool any = lo <= hi;
  std::vector<Rgb> pixels(static_cast<std::size_t>(side) * side, kBackground);
  // Row and column are truncated separately: y * n / side is evaluated before the multiplication
  // by n, so with n = 300 and side 232, pixel row 231 reads cell row 298.
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The cell under this pixel (more cells than pixels: the nearest one).
      const std::size_t i =
          static_cast<std::size_t>(y) * n / side * n + static_cast<std::size_t>(x) * n / side;
      if (i < cells && finite(map.gamma[i])) {
        pixels[static_cast<std::size_t>(y) * side + x] =
            colour_map(colour_position(map.gamma[i], lo, hi));
      }
    }
  }
  canvas.put_pixels(pixels, side, side, static_cast<int>(f.left), static_cast<int>(f.top));
  canvas.line(f.px(0) + 0.5, f.top, f.px(0) + 0.5, f.bottom(), 1, kBackground, 0.6);
  canvas.line(f.left, f.py(0) + 0.5, f.right(), f.py(0) + 0.5, 1, kBackground, 0.6);
  draw_axes(canvas, f, "lag x", "lag y");
  draw_panel_title(canvas, f, "Variogram map");
  if (any) {
    draw_colour_bar(canvas, f.right() + 14, f.top, 14, f.height, lo, hi, "");
  } else {
    canvas.text(f.left + f.width / 2, f.top + f.height / 2, "no pairs", kLabelFont, Align::centre,
                Align::centre, false, kMuted);
  }
}
}  // namespace

std::string render_variogram_png(const VariogramPicture& picture) {
  const int map_panels = picture.map.n > 0 ? 1 : 0;
  const int panels = std::max(1, static_cast<int>(picture.curves.size()) + map_panels);
  const int columns = std::min(panels, kColumns);
  const int rows = (panels + kColumns - 1) / kColumns;
  const int width = std::max(columns * kCellWidth + 20, 640);
  Canvas canvas(width, kTop + rows * kCellHeight + kBottom);
  canvas.text(width / 2.0, 14, picture.title, kTitleFont, Align::centre, Align::start, true);

  const Extent e = extent_of(picture.curves);
  for (std::size_t i = 0; i < picture.curves.size(); ++i) {
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    draw_curve(canvas, col * kCellWidth, kTop + row * kCellHeight, picture.curves[i], e);
  }
  if (map_panels > 0) {
    // The map takes the slot after the last curve: after four curves, i = 4 is column 1 of row 1,
    // counted from 0.
    const int i = static_cast<int>(picture.curves.size());
    draw_map(canvas, (i % kColumns) * kCellWidth, kTop + (i / kColumns) * kCellHeight, picture.map);
  }

  const double y = kTop + rows * kCellHeight + 6;
  double x = kFrameLeft;
  x = legend_disc(canvas, x, y, 4, kPoint,
                  "experimental (area \u221D pairs, largest " + std::to_string(e.pairs_max) + ")");
  x = legend_line(canvas, x, y, kModel, "fitted model");
  if (map_panels > 0) legend_text(canvas, x, y, "map: blank where no pairs");
  if (!picture.model_text.empty()) {
    canvas.text(kFrameLeft, y + 26, "Fitted model:", kLabelFont, Align::start, Align::centre, false,
                kMuted);
    canvas.text(kFrameLeft + canvas.text_width("Fitted model:", kLabelFont) + 10, y + 26,
                picture.model_text, kLabelFont, Align::start, Align::centre, true);
  }
  return canvas.png();
}

}  // namespace dk::plot
