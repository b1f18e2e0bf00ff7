/*
 * Turns an existing raster into a target grid: GDAL opens it read-only, its size and geotransform
 * go to companion::grid_of_raster for the cell arithmetic, and the note and CRS are filled in
 * afterwards. The session is declared before the dataset, so the dataset is closed first.
 */
#include "deckgen/target_grid.h"

#include <array>
#include <memory>

#include <gdal_priv.h>

#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "deckgen/options.h"
#include "geo/crs_name.h"
#include "geo/gdal_session.h"

namespace dk::deckgen {

using companion::ToolFailure;

TargetGrid grid_like(const std::string& raster) {
  geo::GdalSession gdal(kProgramName);
  struct Closer {
    void operator()(GDALDataset* d) const { GDALClose(d); }
  };
  std::unique_ptr<GDALDataset, Closer> ds(
      GDALDataset::Open(raster.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  // GDAL's own message is preferred; the fixed text stands in when it left none.
  if (!ds) {
    const std::string e = gdal.take_error();
    throw ToolFailure(companion::quoted_name(raster) + ": " +
                      (e.empty() ? "not a raster GDAL can read" : e));
  }
  std::array<double, 6> gt;
  if (ds->GetGeoTransform(gt.data()) != CE_None)
    throw ToolFailure(companion::quoted_name(raster) + ": the raster has no geotransform");
  gdal.take_error();
  TargetGrid g = companion::grid_of_raster(ds->GetRasterXSize(), ds->GetRasterYSize(), gt,
                                           companion::quoted_name(raster));
  g.note = "the cells of " + companion::file_name(raster);
  g.crs = geo::crs_name(ds->GetSpatialRef());
  return g;
}

}  // namespace dk::deckgen
