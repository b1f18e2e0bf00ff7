// Small point sources and template rasters made with GDAL, and runs of the
// built commands on them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/files.h"

namespace dk::deckgen::testing {

using test::Scratch;

struct Sample {
  double x, y;
  std::string value;  // as the field holds it; "" for null
};

// Twelve points over [0, 100] x [0, 80] with a numeric value each.
std::vector<Sample> twelve_points();

// A point layer "samples" with a real field "zinc" (and an integer "id"
// before it), in the driver's format, CRS EPSG:32631.
void write_layer(const std::string& path, const std::string& driver, const std::vector<Sample>& pts,
                 const std::string& crs = "EPSG:32631");
// A GeoJSON of one point and one line string.
void write_line_layer(const std::string& path);

// A GeoTIFF of w x h float cells with the geotransform (or none).
void write_raster(const std::string& path, int w, int h, const double* gt);

struct Raster {
  int width = 0, height = 0;
  std::array<double, 6> gt{};
};
Raster read_raster(const std::string& path);

// The commands, run in `dir`, with SOURCE_DATE_EPOCH=0 for a fixed date.
test::RunResult run_deck(const std::string& dir, const std::vector<std::string>& args);
test::RunResult run_driftkrig(const std::string& dir, const std::string& deck);
test::RunResult run_export(const std::string& dir, const std::vector<std::string>& args);

// The names in a directory, sorted.
std::vector<std::string> files_in(const std::string& dir);

}  // namespace dk::deckgen::testing
