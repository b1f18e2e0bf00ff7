/*
 * Draws what surrounds plotted data on a Canvas (axes with ticks, colour bars, panel titles,
 * legend entries) and fits a frame into a box. A Frame turns data coordinates into picture pixels,
 * and the axes ask it for the place of each tick. Tick positions are rounded to whole pixels and
 * moved by half a pixel, so that lines one pixel wide stay sharp. Legend entries are chained by
 * the caller: each starts at the x that the one before returned.
 */
#include "plot/chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number_text.h"

namespace dk::plot {

namespace {
constexpr double kTickLength = 4;
}

void draw_axes(Canvas& canvas, const Frame& f, const std::string& x_label,
               const std::string& y_label, const AxesStyle& style) {
  // The limits are sorted first, so a frame whose axis runs backwards (x_lo above x_hi) still
  // gives readable_ticks an ascending range; px() and py() keep the direction.
  const Ticks xt =
      readable_ticks(std::min(f.x_lo, f.x_hi), std::max(f.x_lo, f.x_hi), style.x_intervals);
  const Ticks yt =
      readable_ticks(std::min(f.y_lo, f.y_hi), std::max(f.y_lo, f.y_hi), style.y_intervals);
  if (style.grid_lines) {
    for (int i = 0; i < xt.count; ++i) {
      // A stroke of width 1 covers half a pixel on each side of its path. A tick at 100.3 rounds
      // to 100 and is drawn at 100.5, which fills exactly the pixel column from 100 to 101.
      const double x = std::round(f.px(xt.at(i))) + 0.5;
      canvas.line(x, f.top, x, f.bottom(), 1, kGridLine);
    }
    for (int i = 0; i < yt.count; ++i) {
      const double y = std::round(f.py(yt.at(i))) + 0.5;
      canvas.line(f.left, y, f.right(), y, 1, kGridLine);
    }
  }
  canvas.stroke_rect(f.left - 0.5, f.top - 0.5, f.width + 1, f.height + 1, 1, kInk);
  double widest = 0;
  for (int i = 0; i < xt.count; ++i) {
    const double x = std::round(f.px(xt.at(i))) + 0.5;
    canvas.line(x, f.bottom() + 0.5, x, f.bottom() + 0.5 + kTickLength, 1, kInk);
    canvas.text(x, f.bottom() + kTickLength + 4, tick_label(xt.at(i), xt.step), kTickFont,
                Align::centre, Align::start);
  }
  for (int i = 0; i < yt.count; ++i) {
    const double y = std::round(f.py(yt.at(i))) + 0.5;
    canvas.line(f.left - 0.5 - kTickLength, y, f.left - 0.5, y, 1, kInk);
    const std::string s = tick_label(yt.at(i), yt.step);
    // The y-axis label is placed to the left of the widest tick label, so this loop has to run
    // before text_vertical.
    widest = std::max(widest, canvas.text_width(s, kTickFont));
    canvas.text(f.left - kTickLength - 4, y, s, kTickFont, Align::end, Align::centre);
  }
  if (!x_label.empty()) {
    canvas.text(f.left + f.width / 2, f.bottom() + kTickLength + 8 + kTickFont + 4, x_label,
                kLabelFont, Align::centre, Align::start);
  }
  if (!y_label.empty()) {
    canvas.text_vertical(f.left - kTickLength - 10 - widest - kLabelFont / 2, f.top + f.height / 2,
                         y_label, kLabelFont);
  }
}

void draw_colour_bar(Canvas& canvas, double left, double top, double width, double height,
                     double lo, double hi, const std::string& label) {
  const int x0 = static_cast<int>(std::lround(left));
  const int y0 = static_cast<int>(std::lround(top));
  const int w = std::max(1, static_cast<int>(std::lround(width)));
  // At least two rows, because the colour and tick formulas divide by h - 1.
  const int h = std::max(2, static_cast<int>(std::lround(height)));
  const bool one_value = !(hi > lo);
  std::vector<Rgb> pixels(static_cast<std::size_t>(w) * h);
  for (int j = 0; j < h; ++j) {
    // One value: the bar is all the middle colour, and one tick says which value.
    const Rgb c = colour_map(one_value ? 0.5 : 1.0 - static_cast<double>(j) / (h - 1));
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(j) * w, w, c);
  }
  canvas.put_pixels(pixels, w, h, x0, y0);
  canvas.stroke_rect(x0 - 0.5, y0 - 0.5, w + 1, h + 1, 1, kInk);
  if (!label.empty()) canvas.text(x0, y0 - 8, label, kTickFont, Align::start, Align::end);
  if (one_value) {
    const double y = y0 + std::floor(h / 2.0) + 0.5;
    canvas.line(x0 + w + 0.5, y, x0 + w + 0.5 + kTickLength, y, 1, kInk);
    canvas.text(x0 + w + kTickLength + 4, y, short_number(lo), kTickFont, Align::start,
                Align::centre);
    return;
  }
  const Range r{lo, hi};
  const Ticks t = readable_ticks(r.lo, r.hi, 5);
  for (int i = 0; i < t.count; ++i) {
    // Uses the same h - 1 scale as the colours, so a tick points at the row of its own colour.
    // With lo 0, hi 10 and h 101, the tick 7.5 falls on row 25, coloured at 1 - 25/100 = 0.75.
    const double y = std::round(y0 + (r.hi - t.at(i)) / (r.hi - r.lo) * (h - 1)) + 0.5;
    canvas.line(x0 + w + 0.5, y, x0 + w + 0.5 + kTickLength, y, 1, kInk);
    canvas.text(x0 + w + kTickLength + 4, y, tick_label(t.at(i), t.step), kTickFont, Align::start,
                Align::centre);
  }
}

void draw_panel_title(Canvas& canvas, const Frame& frame, const std::string& title) {
  canvas.text(frame.left, frame.top - 10, title, kLabelFont + 0.5, Align::start, Align::end, true);
}

namespace {
constexpr double kLegendGap = 22;
}

double legend_disc(Canvas& canvas, double x, double y, double r, Rgb fill,
                   const std::string& text) {
  canvas.disc(x + r, y, r, fill, 0.85, kBackground, 0.8);
  return legend_text(canvas, x + 2 * r + 5, y, text);
}

double legend_line(Canvas& canvas, double x, double y, Rgb colour, const std::string& text) {
  canvas.line(x, y, x + 18, y, 2, colour);
  return legend_text(canvas, x + 23, y, text);
}

double legend_text(Canvas& canvas, double x, double y, const std::string& text) {
  canvas.text(x, y, text, kTickFont, Align::start, Align::centre);
  return x + canvas.text_width(text, kTickFont) + kLegendGap;
}

std::string short_number(double v) { return significant_text(v, 3); }

Frame equal_aspect_frame(double left, double top, double w, double h, double x_lo, double x_hi,
                         double y_lo, double y_hi) {
  Frame f;
  f.x_lo = x_lo;
  f.x_hi = x_hi;
  f.y_lo = y_lo;
  f.y_hi = y_hi;
  const double xs = x_hi - x_lo, ys = y_hi - y_lo;
  double fw = w, fh = h;
  // A box of 400 by 200 with equal spans has aspect 1 and gives a frame of 200 by 200. Spans of
  // 100 by 1 are clamped to aspect 10, which gives 400 by 40, and the units are then no longer
  // equal. A span that is zero, negative or NaN leaves the frame filling the box.
  if (xs > 0 && ys > 0) {
    // Keep a thin extent visible: no side below a fifth of the box.
    const double aspect = std::clamp(xs / ys, 0.2 * w / h, 5.0 * w / h);
    if (aspect * h > w) fh = w / aspect;
    else fw = h * aspect;
  }
  f.width = std::round(fw);
  f.height = std::round(fh);
  f.left = std::round(left + (w - f.width) / 2);
  f.top = std::round(top + (h - f.height) / 2);
  return f;
}

}  // namespace dk::plot
