// A grid run's results as a GDAL raster: float32, the estimate and the
// kriging variance as bands, NODATA at nodes without a record.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "companion/deck_input.h"
#include "companion/grid_frame.h"
#include "companion/input_file.h"
#include "companion/output_file.h"

namespace dk::exporter {

// The NODATA value lives with the grid frame, which the bindings share.
using companion::kNoData;

enum class Bands { both, estimate, variance };

struct RasterRequest {
  std::string driver;                              // GDAL short name
  std::string crs;                                 // "" for none
  std::vector<std::string> creation_options;       // NAME=VALUE, for the driver
  Bands bands = Bands::both;                       // formats of one band: estimate unless asked
  std::size_t chunk_bytes = std::size_t{8} << 20;  // pixels held at a time, in whole rows
};

// GDAL drivers whose files hold one band only.
bool one_band_format(const std::string& driver);

// Checks the format and the coordinate system before anything is read.
void check_raster_request(const RasterRequest& request);

// Writes the raster of `deck`'s grid with the records of GRID.OUT
// `results` to `out`'s temporary and finishes it with the side files the
// driver wrote and the files the new raster displaces (see
// displaced_dataset_files); committing is the caller's. Every failure is a
// ToolFailure and leaves nothing behind.
void write_grid_raster(const companion::DeckContents& deck, companion::InputFile& results,
                       companion::OutputFile& out, const RasterRequest& request);

}  // namespace dk::exporter
