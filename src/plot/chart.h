#pragma once
// Plot frames shared by the pictures: a rectangle of the picture showing a
// range of data coordinates, its axes with round ticks, and colour bars.
#include <string>

#include "plot/canvas.h"
#include "plot/ticks.h"

namespace dk::plot {

struct Frame {
  double left = 0, top = 0, width = 0, height = 0;  // picture pixels
  double x_lo = 0, x_hi = 1, y_lo = 0, y_hi = 1;    // data coordinates shown
  double px(double x) const { return left + (x - x_lo) / (x_hi - x_lo) * width; }
  double py(double y) const { return top + (y_hi - y) / (y_hi - y_lo) * height; }
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

inline constexpr double kTickFont = 11;
inline constexpr double kLabelFont = 12.5;
inline constexpr double kTitleFont = 15;

struct AxesStyle {
  bool grid_lines = false;  // light lines at the ticks inside the frame
  int x_intervals = 5, y_intervals = 5;
};

// The frame's outline, outward ticks with their labels on the left and bottom
// sides, and the axis labels.
void draw_axes(Canvas& canvas, const Frame& frame, const std::string& x_label,
               const std::string& y_label, const AxesStyle& style = {});

// A vertical colour bar of the colour map for [lo, hi] in the rectangle, with
// ticks and labels on its right and the label above it. A scale of one value
// (lo == hi) is a bar of the middle colour with one tick.
void draw_colour_bar(Canvas& canvas, double left, double top, double width, double height,
                     double lo, double hi, const std::string& label);

// The panel's title, left-aligned above the frame.
void draw_panel_title(Canvas& canvas, const Frame& frame, const std::string& title);

// Legend entries on one line, centred vertically on y, starting at x; each
// returns the x where the next entry may start.
double legend_disc(Canvas& canvas, double x, double y, double r, Rgb fill, const std::string& text);
double legend_line(Canvas& canvas, double x, double y, Rgb colour, const std::string& text);
double legend_text(Canvas& canvas, double x, double y, const std::string& text);

// Shorter text of a number for legends ("12.5", "0.00342", "1.2e+06").
std::string short_number(double v);

// Frame inside the box (left, top, w, h) with data aspect x_span : y_span kept
// (equal units on both axes), centred in the box.
Frame equal_aspect_frame(double left, double top, double w, double h, double x_lo, double x_hi,
                         double y_lo, double y_hi);

}  // namespace dk::plot
