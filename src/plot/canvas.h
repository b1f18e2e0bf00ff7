#pragma once
// A white picture drawn with cairo and encoded as PNG: the drawing operations
// every picture uses, in picture pixels (origin top left, y down).
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plot/colour_map.h"

namespace dk::plot {

inline constexpr Rgb kInk{0x22, 0x22, 0x22};       // text, axes
inline constexpr Rgb kGridLine{0xE4, 0xE4, 0xE4};  // light reference lines

enum class Align { start, centre, end };

class Canvas {
 public:
  Canvas(int width, int height);  // filled with the background
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  cairo_t* cr() { return cr_; }

  void colour(Rgb c, double alpha = 1);
  // Text with its anchor at (x, y): h along the line, v from top to baseline
  // (start = top, centre = middle of the capitals, end = baseline).
  void text(double x, double y, const std::string& s, double size, Align h = Align::start,
            Align v = Align::end, bool bold = false, Rgb c = kInk);
  // Text turned a quarter turn anticlockwise, centred at (x, y) (a y-axis label).
  void text_vertical(double x, double y, const std::string& s, double size, Rgb c = kInk);
  double text_width(const std::string& s, double size, bool bold = false);

  void line(double x0, double y0, double x1, double y1, double width, Rgb c, double alpha = 1);
  void fill_rect(double x, double y, double w, double h, Rgb c, double alpha = 1);
  void stroke_rect(double x, double y, double w, double h, double width, Rgb c);
  // A filled disc with an outline (outline width 0: none).
  void disc(double x, double y, double r, Rgb fill, double alpha, Rgb outline,
            double outline_width);

  // Copies w x h opaque pixels (row-major, top row first) to (x, y) exactly,
  // without smoothing: every picture pixel is one of the given colours.
  void put_pixels(const std::vector<Rgb>& pixels, int w, int h, int x, int y);

  void clip(double x, double y, double w, double h);
  void unclip();

  std::string png();  // throws std::runtime_error when cairo failed

 private:
  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace dk::plot
