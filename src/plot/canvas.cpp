/*
 * Draws text, shapes and pixel blocks into an in-memory cairo image and encodes it as PNG bytes.
 * Drawing goes through one cairo context, so later calls cover earlier ones and a clip limits the
 * shapes and text drawn until it is undone. The drawing calls do not check for errors: cairo keeps
 * a failure in the context, and png() turns it into an exception.
 */
#include "plot/canvas.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro under the address sanitizer, while Clang answers through __has_feature,
// which needs its own nested test because other preprocessors cannot parse the call.
#define DK_PLOT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DK_PLOT_LEAK_CHECKED 1
#endif
#endif
#if defined(DK_PLOT_LEAK_CHECKED)
// fontconfig, under cairo's text, keeps allocations for the life of the
// process on purpose; the leak checker is told so for every program that
// draws, rather than each test and command being given a suppression file,
// and quietly, so that standard error stays that of the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace dk::plot {

namespace {
constexpr const char* kFont = "sans-serif";

void set(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void select_font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// cairo hands over the PNG in pieces, so each one is added to the string passed as the closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      cr_(cairo_create(surface_)) {
  set(cr_, kBackground, 1);
  // A new image surface starts out black, so the background has to go on before anything else.
  cairo_paint(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::colour(Rgb c, double alpha) { set(cr_, c, alpha); }

void Canvas::text(double x, double y, const std::string& s, double size, Align h, Align v,
                  bool bold, Rgb c) {
  select_font(cr_, size, bold);
  cairo_text_extents_t ext;
  cairo_text_extents(cr_, s.c_str(), &ext);
  // The shift uses the advance, not the inked width: for an advance of 40, centre moves the text
  // left by 20 and end by 40.
  double dx = 0;
  if (h == Align::centre) dx = -ext.x_advance / 2;
  if (h == Align::end) dx = -ext.x_advance;
  // Vertical placement from the font's cap height (about 0.72 of the size),
  // so that lines of different texts share a baseline.
  const double cap = 0.72 * size;
  // cairo places text by its baseline and y grows downwards. At size 10 the cap height is 7.2, so
  // start puts the baseline at y + 7.2 and centre at y + 3.6; with end it stays at y.
  double dy = 0;
  if (v == Align::start) dy = cap;
  if (v == Align::centre) dy = cap / 2;
  set(cr_, c, 1);
  cairo_move_to(cr_, x + dx, y + dy);
  cairo_show_text(cr_, s.c_str());
}

void Canvas::text_vertical(double x, double y, const std::string& s, double size, Rgb c) {
  cairo_save(cr_);
  // Moving the origin before turning makes (x, y) the pivot. The negative quarter turn makes the
  // text read upwards, and the restore keeps the turn from affecting later drawing.
  cairo_translate(cr_, x, y);
  cairo_rotate(cr_, -M_PI / 2);
  text(0, 0, s, size, Align::centre, Align::centre, false, c);
  cairo_restore(cr_);
}

double Canvas::text_width(const std::string& s, double size, bool bold) {
  select_font(cr_, size, bold);
  cairo_text_extents_t ext;
  cairo_text_extents(cr_, s.c_str(), &ext);
  return ext.x_advance;
}

void Canvas::line(double x0, double y0, double x1, double y1, double width, Rgb c, double alpha) {
  set(cr_, c, alpha);
  cairo_set_line_width(cr_, width);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_stroke(cr_);
}

void Canvas::fill_rect(double x, double y, double w, double h, Rgb c, double alpha) {
  set(cr_, c, alpha);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_fill(cr_);
}

void Canvas::stroke_rect(double x, double y, double w, double h, double width, Rgb c) {
  set(cr_, c, 1);
  cairo_set_line_width(cr_, width);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_stroke(cr_);
}

void Canvas::disc(double x, double y, double r, Rgb fill, double alpha, Rgb outline,
                  double outline_width) {
  // Without a new sub-path, cairo would join any current point, such as the one left after text,
  // to the start of the arc by a line.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
  set(cr_, fill, alpha);
  if (outline_width > 0) {
    // Keeps the path for the stroke, which straddles the edge: radius 5 with an outline of 2
    // reaches out to 6.
    cairo_fill_preserve(cr_);
    set(cr_, outline, 1);
    cairo_set_line_width(cr_, outline_width);
    cairo_stroke(cr_);
  } else {
    cairo_fill(cr_);
  }
}

// Copies w by h pixels, stored row by row, with their top left corner at (x, y). The vector must
// hold at least w * h entries. Parts outside the image are skipped, but a clip has no effect here,
// since the memory is written directly.
void Canvas::put_pixels(const std::vector<Rgb>& pixels, int w, int h, int x, int y) {
  if (w <= 0 || h <= 0) return;
  // Pending drawing must reach the memory before it is touched, and cairo must be told afterwards
  // that it changed.
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  if (data == nullptr) return;
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int j = 0; j < h; ++j) {
    const int py = y + j;
    if (py < 0 || py >= height_) continue;
    // The stride counts bytes and may include padding, so the row is found before the cast to
    // 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
    for (int i = 0; i < w; ++i) {
      const int px = x + i;
      if (px < 0 || px >= width_) continue;
      const Rgb& c = pixels[static_cast<std::size_t>(j) * w + i];
      row[px] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
  }
  cairo_surface_mark_dirty(surface_);
}

// Must be paired with unclip(), which also brings back the colour, line width and font in force
// before the clip. Nested clips intersect.
void Canvas::clip(double x, double y, double w, double h) {
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_clip(cr_);
}

void Canvas::unclip() { cairo_restore(cr_); }

std::string Canvas::png() {
  cairo_surface_flush(surface_);
  std::string out;
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_write_to_png_stream(surface_, append, &out) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot draw the picture: " +
                             std::string(cairo_status_to_string(cairo_status(cr_))));
  }
  return out;
}

}  // namespace dk::plot
