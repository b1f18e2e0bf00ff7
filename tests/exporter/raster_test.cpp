// GeoTIFF and other rasters read back through GDAL against GRID.OUT as the
// program reads it.
#include <gtest/gtest.h>

#include <algorithm>

#include <ogr_spatialref.h>

#include <cfloat>
#include <map>
#include <sstream>
#include <utility>

#include "companion/deck_input.h"
#include "companion/output_file.h"
#include "exporter/export_runs.h"
#include "exporter/grid_raster.h"

namespace dk::exporter::testing {
namespace {

constexpr int kRows = 4, kCols = 5;

using Pixels = std::map<std::pair<int, int>, GridNode>;  // (pixel row, pixel col)

// Where each record of the run must land: rows from the top, columns from
// the left; a mirrored grid (negative DX, DY) lands turned around.
Pixels expected_pixels(const Scratch& s, bool mirrored, const std::string& results = "GRID.OUT") {
  Pixels px;
  for (const GridNode& n : read_grid_out(s / results)) {
    const int r = mirrored ? kRows - n.row : n.row - 1;
    const int c = mirrored ? kCols - n.col : n.col - 1;
    px[{r, c}] = n;
  }
  return px;
}

// Every pixel of `band` is its record's value, bit for bit, or NODATA.
void expect_band(const Raster& raster, int band, const Pixels& px, bool variance) {
  ASSERT_EQ(raster.width, kCols);
  ASSERT_EQ(raster.height, kRows);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const auto it = px.find({r, c});
      const float want =
          it == px.end() ? -FLT_MAX : (variance ? it->second.variance : it->second.estimate);
      EXPECT_TRUE(same_float(raster.at(band, r, c), want))
          << "band " << band + 1 << " pixel " << r << "," << c << ": " << raster.at(band, r, c)
          << " vs " << want;
    }
  }
}

// Nodes without a record where the deck's data leave them: column 5 and
// rows 3 and 4 of column 4.
TEST(Raster, GeoTiffHoldsEveryRecordBitForBitAndNodataAtTheNodesWithout) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  const auto r = run_export(s, {"deck.dat", "GRID.OUT", "out.tif"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, no_crs_line("out.tif"));
  EXPECT_EQ(r.out, "");
  const Raster raster = read_raster(s / "out.tif");
  const Pixels px = expected_pixels(s, false);
  ASSERT_EQ(px.size(), 14u);
  EXPECT_EQ(px.count({2, 3}) + px.count({3, 3}) + px.count({0, 4}), 0u);
  ASSERT_EQ(raster.bands, 2);
  EXPECT_EQ(raster.descriptions, (std::vector<std::string>{"estimate", "kriging variance"}));
  EXPECT_EQ(raster.nodata, (std::vector<double>{-FLT_MAX, -FLT_MAX}));
  expect_band(raster, 0, px, false);
  expect_band(raster, 1, px, true);
  // Cell edges: the left edge XRIGHT - NCOL * DX, the top YTOP, 10 by 10.
  const double gt[6] = {0.0, 10.0, 0.0, 40.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(raster.geotransform[i], gt[i]) << i;
  EXPECT_EQ(raster.crs_wkt, "");
  EXPECT_EQ(files_in(s),
            (std::vector<std::string>{"GRID.OUT", "deck.dat", "out.tif", "report.txt"}));
}

// Negative DX and DY: rows go up, columns go left; the raster still has
// north up and east right, so row 1 is its bottom row and column 1 its
// right column. The mirrored data give the same missing nodes, turned.
TEST(Raster, NegativeStepsGiveNorthUpEastRight) {
  Scratch s;
  run_driftkrig(s, grid_deck(true));
  const auto r = run_export(s, {"deck.dat", "GRID.OUT", "out.tif"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Raster raster = read_raster(s / "out.tif");
  const Pixels px = expected_pixels(s, true);
  expect_band(raster, 0, px, false);
  expect_band(raster, 1, px, true);
  // Cells from x = XRIGHT = 10 to 60 and y = 0 up to YTOP - NROW * DY = 40.
  const double gt[6] = {10.0, 10.0, 0.0, 40.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(raster.geotransform[i], gt[i]) << i;
  Scratch plain;
  run_driftkrig(plain, grid_deck());
  const Pixels upright = expected_pixels(plain, false);
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col)
      EXPECT_EQ(px.count({row, col}), upright.count({kRows - 1 - row, kCols - 1 - col}));
}

TEST(Raster, CoordinateSystemAsGiven) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  for (const std::string crs : {"EPSG:28992", "+proj=utm +zone=31 +datum=WGS84 +units=m"}) {
    const auto r = run_export(s, {"--force", "--crs", crs, "deck.dat", "GRID.OUT", "out.tif"});
    ASSERT_EQ(r.status, 0) << r.err;
    OGRSpatialReference want, got;
    want.SetFromUserInput(crs.c_str());
    const Raster raster = read_raster(s / "out.tif");
    ASSERT_EQ(got.importFromWkt(raster.crs_wkt.c_str()), OGRERR_NONE) << crs;
    EXPECT_TRUE(got.IsSame(&want)) << crs << "\n" << raster.crs_wkt;
  }
}

// Other GDAL formats: one that writes as it goes (netCDF), and ones that
// copy (COG, and AAIGrid, which holds one band: the estimate, or the one
// asked for). The coordinate system goes to AAIGrid's .prj beside it.
TEST(Raster, OtherGdalFormatsHoldTheSameNumbers) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  const Pixels px = expected_pixels(s, false);
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::vector<bool> bands;  // false: estimate, true: variance
    std::vector<std::string> files;
    std::vector<std::string> descriptions;
  };
  const std::vector<Case> cases = {
      {{"-of", "netCDF", "deck.dat", "GRID.OUT", "out.nc"},
       "out.nc",
       {false, true},
       {"out.nc"},
       {"", ""}},
      {{"-of", "COG", "deck.dat", "GRID.OUT", "cog.tif"},
       "cog.tif",
       {false, true},
       {"cog.tif"},
       {"estimate", "kriging variance"}},
      {{"--crs", "EPSG:28992", "deck.dat", "GRID.OUT", "map.asc"},
       "map.asc",
       {false},
       {"map.asc", "map.asc.aux.xml", "map.prj"},
       {"estimate"}},
      {{"-b", "2", "deck.dat", "GRID.OUT", "var.asc"},
       "var.asc",
       {true},
       {"var.asc", "var.asc.aux.xml"},
       {"kriging variance"}},
      {{"-b", "1", "deck.dat", "GRID.OUT", "est.tif"},
       "est.tif",
       {false},
       {"est.tif"},
       {"estimate"}},
  };
  std::vector<std::string> files = {"GRID.OUT", "deck.dat", "report.txt"};
  for (const Case& c : cases) {
    const auto r = run_export(s, c.args);
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
    const bool crs_given = std::find(c.args.begin(), c.args.end(), "--crs") != c.args.end();
    EXPECT_EQ(r.err, crs_given ? "" : no_crs_line(c.file)) << c.file;
    const Raster raster = read_raster((s / c.file));
    ASSERT_EQ(raster.bands, static_cast<int>(c.bands.size())) << c.file;
    EXPECT_EQ(raster.descriptions, c.descriptions) << c.file;
    for (std::size_t b = 0; b < c.bands.size(); ++b) {
      expect_band(raster, static_cast<int>(b), px, c.bands[b]);
      EXPECT_EQ(raster.nodata[b], -FLT_MAX) << c.file;
    }
    EXPECT_EQ(raster.geotransform[0], 0.0) << c.file;
    EXPECT_EQ(raster.geotransform[3], 40.0) << c.file;
    files.insert(files.end(), c.files.begin(), c.files.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files_in(s), files) << c.file;
  }
}

// Large grids are written a few rows at a time as the records come, top
// down or, for negative DY, bottom up; rows without any record are NODATA
// all the same. Chunks of one row and of three show every case on a small
// grid: the same pixels as in one piece.
TEST(Raster, WrittenInChunksOfRowsAsTheRecordsCome) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "negative steps" : "positive steps");
    Scratch s;
    run_driftkrig(s, grid_deck(mirrored));
    // GRID.OUT without row 2: a chunk with no record at all.
    std::string gaps;
    std::istringstream grid(test::read_file(s / "GRID.OUT"));
    for (std::string l1, l2; std::getline(grid, l1) && std::getline(grid, l2);)
      if (l1.substr(0, 12) != "           2") gaps += l1 + "\n" + l2 + "\n";
    test::write_file(s / "gaps.out", gaps);
    const Pixels px = expected_pixels(s, mirrored, "gaps.out");
    ASSERT_EQ(px.size(), 10u);

    const companion::DeckContents deck = companion::load_deck(s / "deck.dat");
    const std::size_t row = kCols * 2 * sizeof(float);
    for (std::size_t bytes : {row, 3 * row, std::size_t{8} << 20}) {
      const std::string name = "chunks" + std::to_string(bytes) + ".tif";
      RasterRequest request;
      request.driver = "GTiff";
      request.chunk_bytes = bytes;
      companion::OutputFile out(s / name, false);
      companion::InputFile results(s / "gaps.out");
      write_grid_raster(deck, results, out, request);
      out.commit();
      const Raster raster = read_raster(s / name);
      expect_band(raster, 0, px, false);
      expect_band(raster, 1, px, true);
    }
  }
}

}  // namespace
}  // namespace dk::exporter::testing
