// Point samples read from a vector source with GDAL/OGR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dk::deckgen {

struct PointQuery {
  std::string source, layer, where, x_column, y_column, value_field, t_srs;
};

struct Points {
  std::vector<double> x, y, value;
  std::vector<std::int64_t> fid;  // each point's feature id
  std::string layer;              // the layer read
  std::string field;              // the value field
  std::string crs;                // "EPSG:32631", a name, or "" when unknown
  bool geographic = false;        // in degrees of longitude and latitude
  // Features left out, by reason: null value, not a number, not finite as a
  // float.
  std::int64_t null_values = 0, not_numbers = 0, not_finite = 0;
};

// Throws ToolFailure for a source GDAL cannot open, a missing layer or
// field, a feature without point geometry (named by its id), a failed
// reprojection, or no point left.
Points read_points(const PointQuery& q);

}  // namespace dk::deckgen
