/*
 * Makes the inputs the deckgen tests feed to the commands, reads a raster's size and geotransform
 * back, and starts the command binaries. The GDAL writers hold their dataset in a unique_ptr whose
 * destructor closes it, so the file is complete once the function returns and a command may read
 * it. The run functions share one helper, which sets SOURCE_DATE_EPOCH for the whole test process,
 * where it stays for later children.
 */
#include "deckgen/fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <stdexcept>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace dk::deckgen::testing {

std::vector<Sample> twelve_points() {
  return {{5, 5, "1.5"},    {30, 10, "2.25"}, {60, 8, "3"},      {95, 12, "2.75"},
          {10, 40, "1.75"}, {45, 35, "2.5"},  {70, 45, "3.5"},   {90, 38, "3.25"},
          {8, 75, "1"},     {40, 70, "2"},    {65, 78, "2.125"}, {99, 72, "4"}};
}

void write_layer(const std::string& path, const std::string& driver, const std::vector<Sample>& pts,
                 const std::string& crs) {
  GDALAllRegister();
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driver.c_str());
  if (!drv) throw std::runtime_error("no driver " + driver);
  // Zero width, height and bands with GDT_Unknown is how GDAL is asked for a dataset that holds
  // vector layers.
  std::unique_ptr<GDALDataset> ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) throw std::runtime_error("cannot create " + path);
  OGRSpatialReference srs;
  srs.SetFromUserInput(crs.c_str());
  OGRLayer* layer = ds->CreateLayer("samples", &srs, wkbPoint, nullptr);
  OGRFieldDefn id("id", OFTInteger);
  layer->CreateField(&id);
  OGRFieldDefn zinc("zinc", OFTReal);
  layer->CreateField(&zinc);
  int n = 0;
  for (const Sample& s : pts) {
    OGRFeature f(layer->GetLayerDefn());
    // Ids count from 1 in the order of pts.
    f.SetField("id", ++n);
    // An empty value leaves the field unset, so the feature does not get the 0 that atof would
    // return for it.
    if (!s.value.empty()) f.SetField("zinc", std::atof(s.value.c_str()));
    OGRPoint p(s.x, s.y);
    // SetGeometry clones the point, so the local p may go out of scope.
    f.SetGeometry(&p);
    if (layer->CreateFeature(&f) != OGRERR_NONE) throw std::runtime_error("feature");
  }
}

void write_line_layer(const std::string& path) {
  test::write_file(path,
                   "{\"type\":\"FeatureCollection\",\"features\":["
                   "{\"type\":\"Feature\",\"id\":1,\"properties\":{\"zinc\":1.5},"
                   "\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]}},"
                   "{\"type\":\"Feature\",\"id\":2,\"properties\":{\"zinc\":2.5},"
                   "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,4]]}}]}\n");
}

void write_raster(const std::string& path, int w, int h, const double* gt) {
  GDALAllRegister();
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GTiff");
  // One band is created but no cell is written: a template supplies its size and geotransform, not
  // values.
  std::unique_ptr<GDALDataset> ds(drv->Create(path.c_str(), w, h, 1, GDT_Float32, nullptr));
  if (!ds) throw std::runtime_error("cannot create " + path);
  // Without gt the file is left with no geotransform. The cast is there because SetGeoTransform
  // takes a non-const pointer, though it does not write through it.
  if (gt) ds->SetGeoTransform(const_cast<double*>(gt));
}

Raster read_raster(const std::string& path) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) throw std::runtime_error("cannot open " + path);
  Raster r;
  r.width = ds->GetRasterXSize();
  r.height = ds->GetRasterYSize();
  ds->GetGeoTransform(r.gt.data());
  return r;
}

namespace {
test::RunResult run(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args) {
  ::setenv("SOURCE_DATE_EPOCH", "0", 1);
  test::RunOptions o;
  o.program = program;
  return test::run_program_with(dir, args, o);
}
}  // namespace

test::RunResult run_deck(const std::string& dir, const std::vector<std::string>& args) {
  return run(DECK_BIN, dir, args);
}
test::RunResult run_driftkrig(const std::string& dir, const std::string& deck) {
  return run(DRIFTKRIG_BIN, dir, {deck});
}
test::RunResult run_export(const std::string& dir, const std::vector<std::string>& args) {
  return run(EXPORT_BIN, dir, args);
}

std::vector<std::string> files_in(const std::string& dir) { return test::names_in(dir); }

}  // namespace dk::deckgen::testing
