// What OUTPUT becomes: named with -of, or told by its extension.
#pragma once

#include <string>

namespace dk::exporter {

enum class OutputKind { csv, png, raster };

struct OutputFormat {
  OutputKind kind = OutputKind::raster;
  std::string driver;  // GDAL's short name, for rasters
};

// `name` (-of, any case): "CSV", "PNG" (the map picture) or a GDAL driver
// that writes rasters. Without it, OUTPUT's extension: .csv, .png,
// .tif/.tiff (GeoTIFF), or the one GDAL raster writer that claims the
// extension. A ToolFailure says why none fits.
OutputFormat choose_format(const std::string& output, const std::string& name);

}  // namespace dk::exporter
