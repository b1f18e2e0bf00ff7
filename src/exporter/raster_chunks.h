// A raster filled from GRID.OUT's records in chunks of whole rows, so that
// memory stays that of a chunk whatever the grid's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geo/gdal_session.h"
#include "exporter/raster_frame.h"
#include "exporter/grid_raster.h"

class GDALDataset;

namespace dk::exporter {

// The chunks go in the order the records come (top down, or bottom up when
// DY < 0); rows without a record anywhere are written as NODATA all the
// same. A write GDAL does not complete is a ToolFailure naming `out_name`,
// whether or not GDAL said why.
class RasterChunks {
 public:
  RasterChunks(GDALDataset& ds, const GridFrame& frame, Bands bands, std::size_t chunk_bytes,
               geo::GdalSession& gdal, const std::string& out_name);

  void add(std::int32_t row, std::int32_t col, float estimate, float variance);
  // Writes the chunks that are left.
  void finish();

 private:
  void advance();

  GDALDataset& ds_;
  const GridFrame& frame_;
  Bands bands_;
  geo::GdalSession& gdal_;
  const std::string& out_name_;
  int nbands_ = 1;
  std::int64_t rows_ = 1, chunks_ = 1, current_ = 0;
  std::size_t plane_ = 0;
  std::vector<float> buf_;
};

}  // namespace dk::exporter
