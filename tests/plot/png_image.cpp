/*
 * Decodes PNG bytes held in memory through cairo's stream reader and gives access to single
 * pixels. The constructor does all the decoding, so the source string need not outlive it; ok()
 * must hold before at() is called.
 */
#include "plot/png_image.h"

#include <algorithm>
#include <cstring>

namespace dk::plot::testing {

namespace {
struct Reader {
  const std::string* bytes;
  std::size_t pos;
};

cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  // A request past the end fails without moving pos, so pos never exceeds size() and the
  // subtraction cannot wrap.
  if (r->bytes->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

PngImage::PngImage(const std::string& png) {
  Reader r{&png, 0};
  surface_ = cairo_image_surface_create_from_png_stream(read, &r);
  cairo_surface_flush(surface_);
}

PngImage::~PngImage() { cairo_surface_destroy(surface_); }

bool PngImage::ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
int PngImage::width() const { return cairo_image_surface_get_width(surface_); }
int PngImage::height() const { return cairo_image_surface_get_height(surface_); }

Rgb PngImage::at(int x, int y) const {
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::uint32_t p;
  std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
  // Cairo's 32-bit pixels are native-endian words with red in bits 16 to 23, so shifts work in
  // either byte order.
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
          static_cast<std::uint8_t>(p)};
}

}  // namespace dk::plot::testing
