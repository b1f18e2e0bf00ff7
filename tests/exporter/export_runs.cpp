/*
 * Makes small decks, runs the two programs on them in a scratch directory and reads their results
 * back for the exporter tests. Both kinds of deck are built around the same generated data, so
 * their runs can be compared. A driftkrig run must come first, as it writes the deck and leaves
 * the results that an export then takes. A failed driftkrig run throws unless the caller allows
 * it, while an export's result is handed back for the test to judge.
 */
#include "exporter/export_runs.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "base/byte_source.h"
#include "deck/free_format.h"

namespace dk::exporter::testing {
namespace {

// Five x times six y give 30 lines of value, y, x. The value comes from the unmirrored position in
// both decks: the first line is "1.445 3 2.5", or mirrored "1.445 37 57.5".
std::string data_lines(bool mirrored) {
  std::string text;
  int i = 0;
  char line[96];
  for (double x : {2.5, 9.0, 14.5, 21.0, 27.25}) {
    for (double y : {3.0, 12.5, 18.0, 27.0, 33.5, 38.0}) {
      ++i;
      const double value = 1 + 0.37 * i + 0.01 * x * y;
      // Mirrored: x -> 60 - x, y -> 40 - y, onto the mirrored deck's nodes.
      std::snprintf(line, sizeof line, "%.6g %.6g %.6g\n", value, mirrored ? 40 - y : y,
                    mirrored ? 60 - x : x);
      text += line;
    }
  }
  return text;
}

}  // namespace

// With negative steps the cells run from the edges 0 and 10 up to y = 40 and x = 60, the image of
// [0, 50] under 60 - x.
std::string grid_deck(bool mirrored) {
  return std::string("2\n0.1 3.0 60.0 0.0 1.0\n8 12.0\n0\n") +
         (mirrored ? "4 5 0.0 10.0 -10.0 -10.0\n" : "4 5 40.0 50.0 10.0 10.0\n") +
         data_lines(mirrored);
}

std::string cv_deck() {
  // Datum 11 lies far from the others: it gets no table line.
  std::string data = data_lines(false);
  std::size_t at = 0;
  for (int i = 0; i < 10; ++i) at = data.find('\n', at) + 1;
  data.insert(at, "5.5 200.0 200.0\n");
  return "1\n0.1 3.0 60.0 0.0 1.0\n8 12.0\n0\n" + data;
}

std::vector<std::string> files_in(const Scratch& s) { return test::names_in(s.dir); }

void run_driftkrig(const Scratch& s, const std::string& deck, bool may_fail) {
  test::write_file(s / "deck.dat", deck);
  test::RunOptions o;
  o.stdout_path = (s / "report.txt");
  const test::RunResult r = test::run_program_with(s.dir, {"deck.dat"}, o);
  if (r.status != 0 && !may_fail)
    throw std::runtime_error("driftkrig failed: " + std::to_string(r.status) + " " + r.err);
}

test::RunResult run_export(const Scratch& s, const std::vector<std::string>& args) {
  test::RunOptions o;
  o.program = EXPORT_BIN;
  return test::run_program_with(s.dir, args, o);
}

std::vector<GridNode> read_grid_out(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  FdSource source(fd);
  FreeFormatReader reader(source, path);
  std::vector<GridNode> nodes;
  for (;;) {
    GridNode n;
    // One read takes the six numbers of a record, in file order, across its two lines.
    if (!reader.read({&n.row, &n.col, &n.y, &n.x, &n.estimate, &n.variance}, true)) break;
    nodes.push_back(n);
  }
  ::close(fd);
  return nodes;
}

namespace {

// The bands of `path`, or of its subdatasets in order (netCDF keeps each band
// as a variable of its own).
void read_bands(const std::string& path, Raster& r) {
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!ds) throw std::runtime_error("GDAL cannot open " + path);
  if (ds->GetRasterCount() == 0) {
    // The metadata belongs to the dataset, which is closed next, so the list is copied; TRUE makes
    // `subs` free the copy.
    const CPLStringList subs(CSLDuplicate(ds->GetMetadata("SUBDATASETS")), TRUE);
    GDALClose(ds);
    for (int i = 1;; ++i) {
      const char* name = subs.FetchNameValue(("SUBDATASET_" + std::to_string(i) + "_NAME").c_str());
      if (!name) break;
      // Adds to the same Raster, so bands pile up in subdataset order while size and geotransform
      // are those of the last one read.
      read_bands(name, r);
    }
    return;
  }
  r.width = ds->GetRasterXSize();
  r.height = ds->GetRasterYSize();
  // Six zeros mark a raster without a geotransform.
  if (ds->GetGeoTransform(r.geotransform) != CE_None) std::fill_n(r.geotransform, 6, 0.0);
  if (const OGRSpatialReference* srs = ds->GetSpatialRef()) {
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    r.crs_wkt = wkt ? wkt : "";
    CPLFree(wkt);
  }
  // GDAL counts bands from 1, the vectors from 0: band 1 is `pixels[0]`.
  for (int b = 1; b <= ds->GetRasterCount(); ++b) {
    GDALRasterBand* band = ds->GetRasterBand(b);
    r.descriptions.push_back(band->GetDescription());
    int has = 0;
    const double nd = band->GetNoDataValue(&has);
    // A band without a nodata value also gives 0, so 0 alone does not tell the two apart.
    r.nodata.push_back(has ? nd : 0.0);
    std::vector<float> px(static_cast<std::size_t>(r.width) * r.height);
    if (band->RasterIO(GF_Read, 0, 0, r.width, r.height, px.data(), r.width, r.height, GDT_Float32,
                       0, 0, nullptr) != CE_None)
      throw std::runtime_error("GDAL cannot read " + path);
    r.pixels.push_back(std::move(px));
    ++r.bands;
  }
  GDALClose(ds);
}

}  // namespace

Raster read_raster(const std::string& path) {
  // Drivers must be registered before a dataset can be opened; repeated calls do no harm.
  GDALAllRegister();
  Raster r;
  read_bands(path, r);
  return r;
}

bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string no_crs_line(const std::string& output) {
  return "driftkrig-export: " + output +
         ": no coordinate system written: the deck names none (--crs names one)\n";
}

}  // namespace dk::exporter::testing
