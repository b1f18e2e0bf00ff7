/*
 * Draws one cross-validation picture: three square panels in a row, a legend line under each and
 * the summary text at the bottom. render_cv_png sizes the canvas from the summary, then calls one
 * function per panel with the same points. Each panel picks the points whose numbers it can use,
 * so the counts may differ between panels. From those it derives its ranges, builds a Frame and
 * draws axes and marks. The panels share only the canvas and the layout constants.
 */
#include "plot/cv_plots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/canvas.h"
#include "plot/chart.h"

namespace dk::plot {

namespace {
constexpr int kWidth = 1320, kHeight = 600;
constexpr int kFrameTop = 84, kFrameSize = 340;
// The lefts are 440 apart: 340 for a frame and 100 for the next panel's y ticks and labels.
constexpr int kPanelLeft[] = {78, 518, 958};
constexpr int kLegendY = 488;
constexpr int kSummaryTop = 522;

constexpr Rgb kPoint{0x2C, 0x5F, 0x9E};
constexpr Rgb kBar{0xA9, 0xC1, 0xDC};
constexpr Rgb kBarEdge{0x4A, 0x6A, 0x90};
constexpr Rgb kReference{0xD5, 0x5E, 0x00};  // 1:1 line, normal density
constexpr Rgb kPositive{0xC0, 0x39, 0x2B};
constexpr Rgb kNegative{0x21, 0x66, 0xAC};
constexpr Rgb kZero{0x70, 0x70, 0x70};
constexpr Rgb kMuted{0x66, 0x66, 0x66};
constexpr Rgb kMissing{0x90, 0x90, 0x90};

// Standardized errors beyond this are counted in the outermost bars.
constexpr double kZLimit = 8;

bool finite(double v) { return std::isfinite(v); }

// Adds 5 % of the span on each side, so that marks at the extremes do not sit on the frame. A
// usable range of 0 to 10 becomes -0.5 to 10.5.
Range padded(double lo, double hi) {
  const Range r = usable_range(lo, hi);
  const double pad = (r.hi - r.lo) * 0.05;
  return {r.lo - pad, r.hi + pad};
}

void no_points(Canvas& canvas, const Frame& f, const char* what) {
  canvas.text(f.left + f.width / 2, f.top + f.height / 2, what, kLabelFont, Align::centre,
              Align::centre, false, kMuted);
}

Frame square_frame(int panel, Range x, Range y) {
  Frame f;
  f.left = kPanelLeft[panel];
  f.top = kFrameTop;
  f.width = f.height = kFrameSize;
  f.x_lo = x.lo;
  f.x_hi = x.hi;
  f.y_lo = y.lo;
  f.y_hi = y.hi;
  return f;
}

void draw_scatter(Canvas& canvas, const std::vector<CvPoint>& points) {
  double lo = INFINITY, hi = -INFINITY;
  int n = 0;
  for (const CvPoint& p : points) {
    if (!finite(p.value) || !finite(p.estimate)) continue;
    lo = std::min({lo, p.value, p.estimate});
    hi = std::max({hi, p.value, p.estimate});
    ++n;
  }
  // With no usable point lo and hi are still infinite, so a plain 0 to 1 range stands in. One
  // range serves both axes, which makes the 1:1 line the diagonal of the square.
  const Range r = n > 0 ? padded(lo, hi) : Range{0, 1};
  const Frame f = square_frame(0, r, r);
  AxesStyle style;
  style.grid_lines = true;
  draw_axes(canvas, f, "value", "estimate", style);
  canvas.clip(f.left, f.top, f.width, f.height);
  canvas.line(f.px(r.lo), f.py(r.lo), f.px(r.hi), f.py(r.hi), 1.5, kReference);
  const double radius = n > 500 ? 2.2 : 3.2;
  for (const CvPoint& p : points) {
    if (finite(p.value) && finite(p.estimate)) {
      canvas.disc(f.px(p.value), f.py(p.estimate), radius, kPoint, 0.75, kBackground, 0.7);
    }
  }
  canvas.unclip();
  draw_panel_title(canvas, f, "Estimate against value");
  if (n == 0) no_points(canvas, f, "no estimated data");
  legend_line(canvas, f.left, kLegendY, kReference, "1:1 line");
}

double normal_density(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI); }

void draw_histogram(Canvas& canvas, const std::vector<CvPoint>& points) {
  std::vector<double> z;
  for (const CvPoint& p : points) {
    if (finite(p.error) && finite(p.variance) && p.variance > 0) {
      const double s = p.error / std::sqrt(p.variance);
      // A tiny variance can push the quotient to infinity, which has no bin.
      if (finite(s)) z.push_back(s);
    }
  }
  const int n = static_cast<int>(z.size());
  const double width = n >= 40 ? 0.5 : 1.0;
  // The axis covers at least -3 to 3 and grows with the data up to kZLimit either way. Its ends
  // then move outwards to multiples of the bin width: with 50 values from -3.2 to 2, zlo becomes
  // -3.5, zhi stays 3, and there are 13 bins of 0.5.
  double zlo = -3, zhi = 3;
  for (double s : z) {
    zlo = std::min(zlo, std::max(s, -kZLimit));
    zhi = std::max(zhi, std::min(s, kZLimit));
  }
  zlo = std::floor(zlo / width) * width;
  zhi = std::ceil(zhi / width) * width;
  const int bins = std::max(1, static_cast<int>(std::lround((zhi - zlo) / width)));
  std::vector<int> count(bins, 0);
  int beyond = 0;
  for (double s : z) {
    if (std::fabs(s) > kZLimit) ++beyond;
    // A value past the axis counts in the nearest outer bin. The index is clamped too, because a
    // value equal to zhi gives bins, one past the last.
    const int b = static_cast<int>(std::floor((std::clamp(s, zlo, zhi) - zlo) / width));
    ++count[std::clamp(b, 0, bins - 1)];
  }
  // Height of the scaled curve at 0, as a count: for 50 values and width 0.5 it is 50 * 0.5 *
  // 0.399, about 10. The y axis is made to hold it, and top is at least 1 so that the range is not
  // empty without data.
  const double peak_density = n * width * normal_density(0);
  double top = std::max(peak_density, 1.0);
  for (int c : count) top = std::max(top, static_cast<double>(c));
  const Frame f = square_frame(1, {zlo, zhi}, {0, top * 1.1});
  AxesStyle style;
  style.grid_lines = true;
  // Light reference lines first, then the bars over them, then the axes' frame and ticks.
  draw_axes(canvas, f, "", "", style);
  for (int b = 0; b < bins; ++b) {
    if (count[b] == 0) continue;
    // Both edges come from the same rounded formula, so the right edge of one bar is the left edge
    // of the next, without gap or overlap.
    const double x0 = std::round(f.px(zlo + b * width)),
                 x1 = std::round(f.px(zlo + (b + 1) * width));
    const double y0 = std::round(f.py(count[b]));
    canvas.fill_rect(x0, y0, x1 - x0, f.bottom() - y0, kBar);
    canvas.stroke_rect(x0 + 0.5, y0 + 0.5, x1 - x0 - 1, f.bottom() - y0 - 1, 1, kBarEdge);
  }
  if (n > 0) {
    cairo_t* cr = canvas.cr();
    canvas.clip(f.left, f.top, f.width, f.height);
    canvas.colour(kReference);
    cairo_set_line_width(cr, 2);
    const int steps = 200;
    for (int i = 0; i <= steps; ++i) {
      const double s = zlo + (zhi - zlo) * i / steps;
      const double x = f.px(s), y = f.py(n * width * normal_density(s));
      if (i == 0) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    canvas.unclip();
  }
  // The second call leaves out the grid lines, which would cross the bars. Frame and tick
  // intervals match the first call, so the ticks land on the same pixels.
  draw_axes(canvas, f, "standardized error  (error / kriging sd)", "count", {});
  draw_panel_title(canvas, f, "Standardized errors");
  if (n == 0) no_points(canvas, f, "no error with a positive variance");
  double x = legend_line(canvas, f.left, kLegendY, kReference, "standard normal, scaled");
  x = legend_text(canvas, x, kLegendY, "n = " + std::to_string(n));
  if (beyond > 0) {
    legend_text(
        canvas, x, kLegendY,
        std::to_string(beyond) + " beyond \u00B1" + short_number(kZLimit) + " in the outer bars");
  }
}

void draw_error_map(Canvas& canvas, const CvPicture& picture) {
  const std::vector<CvPoint>& points = picture.points;
  // Pointers into picture.points, so the sort below leaves the caller's points in place.
  std::vector<const CvPoint*> shown;
  std::vector<std::pair<double, double>> missing;
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY, emax = 0;
  auto extend = [&](double x, double y) {
    xlo = std::min(xlo, x);
    xhi = std::max(xhi, x);
    ylo = std::min(ylo, y);
    yhi = std::max(yhi, y);
  };
  for (const CvPoint& p : points) {
    if (!finite(p.x) || !finite(p.y) || !finite(p.error)) continue;
    shown.push_back(&p);
    extend(p.x, p.y);
    emax = std::max(emax, std::fabs(p.error));
  }
  // Locations without an estimate also extend the range, so their rings fit on the map.
  for (const auto& [x, y] : picture.not_estimated) {
    if (!finite(x) || !finite(y)) continue;
    missing.emplace_back(x, y);
    extend(x, y);
  }
  Range xr{0, 1}, yr{0, 1};
  if (!shown.empty() || !missing.empty()) {
    xr = padded(xlo, xhi);
    yr = padded(ylo, yhi);
    // Equal units on both axes: widen the shorter range about its centre.
    const double span = std::max(xr.hi - xr.lo, yr.hi - yr.lo);
    const double xc = (xr.lo + xr.hi) / 2, yc = (yr.lo + yr.hi) / 2;
    // Ranges of 0 to 10 and 0 to 4 have span 10, so the second becomes -3 to 7 and its data stay
    // centred.
    xr = {xc - span / 2, xc + span / 2};
    yr = {yc - span / 2, yc + span / 2};
  }
  const Frame f = square_frame(2, xr, yr);
  AxesStyle style;
  style.grid_lines = true;
  draw_axes(canvas, f, "x", "y", style);
  // Largest first, so that small markers stay visible on top.
  std::sort(shown.begin(), shown.end(), [](const CvPoint* a, const CvPoint* b) {
    return std::fabs(a->error) > std::fabs(b->error);
  });
  const double rmax = shown.size() > 300 ? 7 : 11;
  canvas.clip(f.left, f.top, f.width, f.height);
  // The rings go first, so an error marker at the same place is drawn over them. Fill alpha 0
  // leaves their inside open.
  for (const auto& [x, y] : missing)
    canvas.disc(f.px(x), f.py(y), 3.5, kBackground, 0, kMissing, 1.3);
  for (const CvPoint* p : shown) {
    const double a = emax > 0 ? std::fabs(p->error) / emax : 0;
    if (p->error == 0) {
      canvas.disc(f.px(p->x), f.py(p->y), 2.5, kZero, 1, kZero, 0);
      continue;
    }
    // The square root makes the area follow the error: a quarter of the largest error gets half
    // the radius, 5.5 when rmax is 11. The floor of 2 keeps small errors visible, so with that
    // rmax the area stops shrinking below about 3 % of the largest error.
    const double r = std::max(2.0, rmax * std::sqrt(a));
    canvas.disc(f.px(p->x), f.py(p->y), r, p->error > 0 ? kPositive : kNegative, 0.7, kBackground,
                0.8);
  }
  canvas.unclip();
  draw_panel_title(canvas, f, "Errors at the data locations");
  if (shown.empty()) no_points(canvas, f, "no estimated data");
  double x = legend_disc(canvas, f.left, kLegendY, 5, kPositive, "error > 0");
  x = legend_disc(canvas, x, kLegendY, 5, kNegative, "error < 0");
  if (std::any_of(shown.begin(), shown.end(), [](const CvPoint* p) { return p->error == 0; })) {
    x = legend_disc(canvas, x, kLegendY, 2.5, kZero, "0");
  }
  legend_text(canvas, x, kLegendY, "area \u221D |error|, max " + short_number(emax));
  if (!missing.empty()) {
    // On the title's line, at the right: the legend line below is full.
    const std::string text = std::to_string(missing.size()) + " not estimated";
    const double right = f.left + f.width;
    canvas.text(right, f.top - 10, text, kTickFont, Align::end, Align::end, false, kMuted);
    canvas.disc(right - canvas.text_width(text, kTickFont) - 8, f.top - 14, 3.5, kBackground, 0,
                kMissing, 1.3);
  }
}

// The statistics' first row: under the caption when there is one.
double summary_first_row(const CvPicture& picture) {
  // The canvas height and draw_summary both start from this value; if they differed, the last row
  // could fall off the picture.
  return kSummaryTop + (picture.summary_caption.empty() ? 0 : 22);
}

void draw_summary(Canvas& canvas, const CvPicture& picture) {
  if (!picture.summary_caption.empty()) {
    canvas.text(kPanelLeft[0], kSummaryTop, picture.summary_caption, kLabelFont, Align::start,
                Align::centre, false, kMuted);
  }
  // Two rows of three columns under the panels, each "label  value  aside".
  const int n = static_cast<int>(picture.summary.size());
  for (int i = 0; i < n; ++i) {
    const CvSummaryItem& item = picture.summary[i];
    double x = kPanelLeft[i % 3];
    const double y = summary_first_row(picture) + (i / 3) * 22;
    canvas.text(x, y, item.label, kLabelFont, Align::start, Align::centre, false, kMuted);
    // Each part starts where the measured width of the one before ends, so size and weight here
    // must match the text() call.
    x += canvas.text_width(item.label, kLabelFont) + 10;
    canvas.text(x, y, item.value, kLabelFont, Align::start, Align::centre, true);
    x += canvas.text_width(item.value, kLabelFont, true) + 8;
    if (!item.aside.empty())
      canvas.text(x, y, item.aside, kLabelFont, Align::start, Align::centre, false, kMuted);
  }
}
}  // namespace

std::string render_cv_png(const CvPicture& picture) {
  // Rounds up to whole rows: 6 items give 2, 7 give 3. With a caption and 6 items the height is
  // 522 + 22 + 22 + 34 = 600.
  const int summary_rows = (static_cast<int>(picture.summary.size()) + 2) / 3;
  Canvas canvas(kWidth, static_cast<int>(summary_first_row(picture)) +
                            std::max(summary_rows - 1, 0) * 22 + 34);
  canvas.text(kWidth / 2.0, 14, picture.title, kTitleFont, Align::centre, Align::start, true);
  if (!picture.subtitle.empty()) {
    canvas.text(kWidth / 2.0, 36, picture.subtitle, kLabelFont, Align::centre, Align::start, false,
                kMuted);
  }
  draw_scatter(canvas, picture.points);
  draw_histogram(canvas, picture.points);
  draw_error_map(canvas, picture);
  if (!picture.summary.empty() || !picture.summary_caption.empty()) {
    canvas.line(kPanelLeft[0], kSummaryTop - 18.5, kPanelLeft[2] + kFrameSize, kSummaryTop - 18.5,
                1, kGridLine);
  }
  draw_summary(canvas, picture);
  return canvas.png();
}

}  // namespace dk::plot
