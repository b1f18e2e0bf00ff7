// Runs of driftkrig and driftkrig-export on small decks, and their outputs
// read back with the program's own reader and with GDAL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/files.h"

namespace dk::exporter::testing {

// A grid deck of 4 rows and 5 columns of 10 x 10 cells over [0, 50] x [0, 40]
// whose data (30, in the left 30 units) leave column 5 and two more nodes
// without an estimate. `mirrored`: the same cells described with negative
// DX and DY (rows going up, columns going left) and the data mirrored so the
// nodes keep their neighbours.
std::string grid_deck(bool mirrored = false);
// A cross-validation deck of the same data and one more, datum 11, too far
// from the others to be estimated.
std::string cv_deck();

// Scratch directories (deck.dat, and after run_driftkrig the run's GRID.OUT
// for grid decks and its standard output as report.txt).
using test::Scratch;
// The names in a directory, sorted.
std::vector<std::string> files_in(const Scratch& s);

// Writes `deck` as deck.dat and runs driftkrig on it; the run must succeed
// unless `may_fail`.
void run_driftkrig(const Scratch& s, const std::string& deck, bool may_fail = false);

test::RunResult run_export(const Scratch& s, const std::vector<std::string>& args);
// What the export says after a raster of a deck that names no coordinate
// system (the test decks name none).
std::string no_crs_line(const std::string& output);

struct GridNode {
  std::int32_t row = 0, col = 0;
  float y = 0, x = 0, estimate = 0, variance = 0;
};
// GRID.OUT read with the free-format reader, as the program reads numbers.
std::vector<GridNode> read_grid_out(const std::string& path);

// A raster read back through GDAL.
struct Raster {
  int width = 0, height = 0, bands = 0;
  double geotransform[6] = {};
  std::vector<std::string> descriptions;
  std::vector<double> nodata;
  std::vector<std::vector<float>> pixels;  // per band, rows from the top
  std::string crs_wkt;
  float at(int band, int row, int col) const {
    return pixels[band][static_cast<std::size_t>(row) * width + col];
  }
};
Raster read_raster(const std::string& path);

// Same bits (so -0 differs from 0, and NaN is caught).
bool same_float(float a, float b);

}  // namespace dk::exporter::testing
