/*
 * Writes a grid run's records as a GDAL raster under the output's temporary name. Records flow
 * from the reader through RasterChunks into a dataset, which is the output itself or, for drivers
 * that can only copy, a staging GeoTIFF that is copied afterwards. Once the raster is closed it is
 * opened again to learn its side files, and those are handed over with the files it displaces.
 * GDAL's errors are collected by the session, so each stage ends by asking it.
 */
#include "exporter/grid_raster.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "companion/temporary_file.h"
#include "exporter/dataset_files.h"
#include "exporter/raster_frame.h"
#include "exporter/grid_results.h"
#include "exporter/raster_chunks.h"
#include "geo/gdal_session.h"

namespace dk::exporter {

using geo::GdalSession;
using geo::raster_writer;

namespace {

// The result of GDALClose is dropped here, so code that needs to know whether closing worked
// resets the pointer itself and then asks the session.
struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

OGRSpatialReference parse_crs(const std::string& crs) {
  OGRSpatialReference srs;
  // SetFromUserInput also takes URLs; this option keeps it from fetching a definition over the
  // network.
  const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", nullptr};
  if (srs.SetFromUserInput(crs.c_str(), options) != OGRERR_NONE)
    throw companion::ToolFailure("unknown coordinate system: " + companion::printable_text(crs));
  // Coordinates are x first, as in the geotransform. Without this a system such as EPSG:4326,
  // whose own order is latitude first, would have its axes swapped.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

CPLStringList option_list(const std::vector<std::string>& options) {
  CPLStringList list;
  for (const auto& o : options) list.AddString(o.c_str());
  return list;
}

Dataset create(GDALDriver& drv, const std::string& path, const GridFrame& frame, int nbands,
               const CPLStringList& options, GdalSession& gdal, const std::string& out_name) {
  Dataset ds(drv.Create(path.c_str(), static_cast<int>(frame.ncol), static_cast<int>(frame.nrow),
                        nbands, GDT_Float32, options.List()));
  if (!ds) {
    // The message names the output the user asked for, since path is a temporary name.
    const std::string e = gdal.take_error();
    throw companion::ToolFailure(companion::quoted_name(out_name) + ": " +
                                 (e.empty() ? "GDAL cannot create it" : e));
  }
  return ds;
}

void describe(GDALDataset& ds, const GridFrame& frame, const OGRSpatialReference* srs,
              Bands bands) {
  const bool netcdf = EQUAL(ds.GetDriverName(), "netCDF");
  auto gt = frame.geotransform();
  ds.SetGeoTransform(gt.data());
  if (srs) ds.SetSpatialRef(srs);
  const char* names[] = {"estimate", "kriging variance"};
  for (int b = 1; b <= ds.GetRasterCount(); ++b) {
    GDALRasterBand* band = ds.GetRasterBand(b);
    // In a variance-only raster band 1 is the variance, so b - 1 would give it the estimate's
    // name.
    const int which = bands == Bands::variance ? 1 : b - 1;
    band->SetDescription(names[which]);
    // netCDF keeps a band's name as its variable's long_name.
    if (netcdf) band->SetMetadataItem("long_name", names[which]);
    band->SetNoDataValue(kNoData);
  }
}

// GDAL counts a raster's bytes in a signed 64-bit integer: a larger raster
// fails inside it with a count gone negative.
void require_countable(const GridFrame& frame, int nbands, const std::string& out_name) {
  const std::uint64_t nodes =
      static_cast<std::uint64_t>(frame.nrow) * static_cast<std::uint64_t>(frame.ncol);
  const std::uint64_t node_bytes = static_cast<std::uint64_t>(nbands) * sizeof(float);
  // Dividing the limit avoids the overflow that multiplying could cause. Two bands take 8 bytes a
  // node, which allows 2^60 - 1 nodes.
  if (nodes > static_cast<std::uint64_t>(INT64_MAX) / node_bytes)
    throw companion::ToolFailure(companion::quoted_name(out_name) + ": a raster of " +
                                 std::to_string(frame.nrow) + " x " + std::to_string(frame.ncol) +
                                 " nodes in " + std::to_string(nbands) +
                                 (nbands == 1 ? " band" : " bands") +
                                 " of 32-bit floats is beyond the 2^63 bytes GDAL can count");
}

}  // namespace

bool one_band_format(const std::string& driver) {
  for (const char* d : {"AAIGrid", "GSAG", "GSBG", "GS7BG", "XYZ"})
    if (EQUAL(driver.c_str(), d)) return true;
  return false;
}

namespace {
GDALDriver& checked_driver(const std::string& driver) {
  GDALDriver* drv = raster_writer(driver);
  if (!drv) throw companion::ToolFailure("unknown output format: " + driver);
  const char* types = drv->GetMetadataItem(GDAL_DMD_CREATIONDATATYPES);
  // A driver that publishes no list of data types is let through; if it cannot take floats, that
  // shows when the raster is created.
  if (types && *types && std::string(types).find("Float32") == std::string::npos)
    throw companion::ToolFailure(std::string("format ") + drv->GetDescription() +
                                 " cannot hold 32-bit floats");
  return *drv;
}
}  // namespace

// Runs the driver and coordinate system checks for their exceptions alone; write_grid_raster makes
// both again and keeps the results.
void check_raster_request(const RasterRequest& request) {
  GdalSession gdal("driftkrig-export");
  checked_driver(request.driver);
  if (!request.crs.empty()) parse_crs(request.crs);
}

void write_grid_raster(const companion::DeckContents& deck, companion::InputFile& results,
                       companion::OutputFile& out, const RasterRequest& request) {
  GdalSession gdal("driftkrig-export");
  GDALDriver* drv = &checked_driver(request.driver);
  // GDAL's own spelling of the driver, whatever case the request used.
  const std::string name = drv->GetDescription();
  std::unique_ptr<OGRSpatialReference> srs;
  if (!request.crs.empty()) srs = std::make_unique<OGRSpatialReference>(parse_crs(request.crs));
  Bands bands = request.bands;
  // Only the default of both bands is narrowed: a request for the variance alone stays as it is,
  // since it already fits one band.
  if (bands == Bands::both && one_band_format(name)) bands = Bands::estimate;
  const int nbands = bands == Bands::both ? 2 : 1;

  const GridFrame frame =
      raster_frame(deck.grid, companion::quoted_name(deck.path)).placed_at(deck.origin);
  // Has to come before create, which would pass the oversized dimensions to GDAL.
  require_countable(frame, nbands, out.path());
  GridResultsReader reader(results, deck);
  const CPLStringList options = option_list(request.creation_options);
  const bool direct = drv->GetMetadataItem(GDAL_DCAP_CREATE) != nullptr;

  // A driver that only copies gets a plain GeoTIFF to copy from, written
  // beside the output and removed afterwards.
  std::unique_ptr<companion::TemporaryFile> staging;
  std::string target = out.temp_path();
  if (!direct) {
    // Held outside the block below, because the staging file must last until CreateCopy has read
    // it; it goes when the function returns or throws.
    staging = std::make_unique<companion::TemporaryFile>(out.path(), ".tif");
    target = staging->path();
  }
  {
    GDALDriver* writer = direct ? drv : GetGDALDriverManager()->GetDriverByName("GTiff");
    // The user's creation options are meant for the requested driver and would be wrong for the
    // staging file; they go to CreateCopy instead.
    CPLStringList staging_options;
    // A classic TIFF ends at 4 GB, so GDAL is told to choose BigTIFF when the file might pass
    // that.
    staging_options.AddString("BIGTIFF=IF_SAFER");
    Dataset ds = create(*writer, target, frame, nbands, direct ? options : staging_options, gdal,
                        out.path());
    describe(*ds, frame, srs.get(), bands);
    // describe ignores GDAL's return values, so its errors are picked up here, before any record
    // is read.
    gdal.check(out.path());
    RasterChunks chunks(*ds, frame, bands, request.chunk_bytes, gdal, out.path());
    GridResult r;
    while (reader.next(r)) chunks.add(r.row, r.col, r.estimate, r.variance);
    // Must come before the reset, since chunks works on the dataset that the reset closes.
    chunks.finish();
    // GDAL may hold blocks in its cache until the dataset is closed, so a failed write, from a
    // full disk for instance, may show only now. The check has to follow the reset.
    ds.reset();
    gdal.check(out.path());
  }
  if (!direct) {
    Dataset src(GDALDataset::Open(target.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!src) {
      const std::string e = gdal.take_error();
      throw companion::ToolFailure(companion::quoted_name(out.path()) + ": " +
                                   (e.empty() ? "GDAL cannot read back its copy source" : e));
    }
    // FALSE asks for a copy that need not be strict: the driver may adapt what its format cannot
    // hold exactly instead of refusing.
    Dataset copy(drv->CreateCopy(out.temp_path().c_str(), src.get(), FALSE, options.List(), nullptr,
                                 nullptr));
    if (!copy) {
      const std::string e = gdal.take_error();
      throw companion::ToolFailure(companion::quoted_name(out.path()) + ": " +
                                   (e.empty() ? "GDAL cannot write it" : e));
    }
    // Closing completes the copy, so the check follows it, as for the direct case.
    copy.reset();
    gdal.check(out.path());
  }

  // Side files the driver wrote beside the temporary (a .prj, an .aux.xml)
  // move with it; files that GDAL would take for the replaced dataset's, or
  // for side files of the new one, go or stop the commit.
  const std::string stem = companion::without_extension(out.temp_path());
  // These two are listed whether or not they exist, in case GDAL does not report them. For a
  // temporary "a.tif" they are "a.tif.aux.xml" and "a.prj".
  std::vector<std::string> sidecars = {out.temp_path() + ".aux.xml", stem + ".prj"};
  {
    Dataset back(GDALDataset::Open(out.temp_path().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (back) {
      // TRUE hands the list from GetFileList to CPLStringList, which frees it.
      const CPLStringList files(back->GetFileList(), TRUE);
      for (int i = 0; i < files.size(); ++i) {
        const std::string f = files[i];
        // rfind from position 0 is a prefix test: only files named after the temporary are to move
        // with it, whatever else GDAL counts as part of the dataset.
        if (f != out.temp_path() && f.rfind(stem, 0) == 0 &&
            std::find(sidecars.begin(), sidecars.end(), f) == sidecars.end())
          sidecars.push_back(f);
      }
    }
    // The raster is already written and closed, so an error from this second opening costs only
    // the list of side files; it is cleared and does not fail the export.
    gdal.take_error();
  }
  std::vector<std::pair<std::string, std::string>> new_files;
  // Unlike sidecars, new_files holds only files that exist, each paired with its final name.
  for (const auto& f : sidecars)
    if (VSIStatBufL st; VSIStatL(f.c_str(), &st) == 0)
      new_files.emplace_back(f, out.final_name_for(f));
  new_files.emplace_back(out.temp_path(), out.path());
  const std::vector<std::string> displaced = displaced_dataset_files(out.path(), new_files, name);
  gdal.take_error();
  out.finish(sidecars, displaced);
}

}  // namespace dk::exporter
