#pragma once
// PNG bytes read back into pixels, for checking pictures.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "plot/colour_map.h"

namespace dk::plot::testing {

class PngImage {
 public:
  explicit PngImage(const std::string& png);
  ~PngImage();
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  bool ok() const;
  int width() const;
  int height() const;
  Rgb at(int x, int y) const;

 private:
  cairo_surface_t* surface_;
};

}  // namespace dk::plot::testing
