// The points' coordinate system carried through: driftkrig-deck names it in
// the data note, and driftkrig-export's raster carries it without --crs
// (which still overrides it); where none is known the export says so.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <fstream>
#include <memory>

#include "companion/deck_input.h"
#include "deckgen/fixtures.h"

namespace dk::deckgen::testing {
namespace {

// The raster's CRS as AUTHORITY:CODE, "" for none.
std::string raster_crs(const std::string& path) {
  // The drivers must be registered before a dataset can be opened; calling this again for each
  // raster is harmless.
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
  // This text and "unnamed" below match no expected CRS, so either shows up as a plain mismatch in
  // the caller's comparison.
  if (!ds) return "cannot open";
  // The reference belongs to the dataset and is valid only while ds lives; the result is built as
  // a string of its own before ds closes.
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  if (!srs || srs->IsEmpty()) return "";
  const char* auth = srs->GetAuthorityName(nullptr);
  const char* code = srs->GetAuthorityCode(nullptr);
  return auth && code ? std::string(auth) + ":" + code : "unnamed";
}

// Options shared by the runs; the input and output names are added after them.
const std::vector<std::string> kDeck = {
    "--value", "zinc", "--variogram", "0 1 20 0 1", "--radius", "40", "--bounds",
    "0",       "0",    "100",         "80",         "--cell",   "10"};

// Takes the first list by value, so kDeck itself is never changed.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

struct CrsCase {
  const char* name;
  // The extra options go before the file names for the deck run, and after them for the export.
  std::vector<std::string> deck_options;  // besides kDeck
  std::vector<std::string> export_options;
  std::string want_crs;
  bool says_none;
};

TEST(Crs, TheDecksCoordinateSystemReachesTheRaster) {
  const CrsCase cases[] = {
      {"from the points' layer", {}, {}, "EPSG:32631", false},
      {"with a --where note after it", {"--where", "zinc > 0"}, {}, "EPSG:32631", false},
      {"with an origin", {"--origin", "auto"}, {}, "EPSG:32631", false},
      {"--crs overrides the note", {}, {"--crs", "EPSG:28992"}, "EPSG:28992", false},
      {"reprojected points", {"--t_srs", "EPSG:32632"}, {}, "EPSG:32632", false},
  };
  for (const CrsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    write_layer(s / "samples.gpkg", "GPKG", twelve_points());
    const auto d = run_deck(s.dir, with(with(kDeck, c.deck_options), {"samples.gpkg", "d.dat"}));
    ASSERT_EQ(d.status, 0) << d.err;
    // An export override must not reach back into the deck, so in that one case the deck still
    // names the points' own EPSG:32631.
    EXPECT_EQ(companion::load_deck(s / "d.dat").crs,
              c.want_crs == "EPSG:28992" ? "EPSG:32631" : c.want_crs);
    // Writes the GRID.OUT that the export reads next, so the order of the three programs matters.
    ASSERT_EQ(run_driftkrig(s.dir, "d.dat").status, 0);
    const auto e = run_export(s.dir, with({"d.dat", "GRID.OUT", "g.tif"}, c.export_options));
    ASSERT_EQ(e.status, 0) << e.err;
    // Silence here means a coordinate system was found; the test below has the message for none.
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(raster_crs(s / "g.tif"), c.want_crs);
  }
}

TEST(Crs, NoneKnownIsSaidOnStandardError) {
  Scratch s;
  {
    // The inner block closes the stream, so the whole file is on disk before the deck program
    // opens it. CSV carries no coordinate system.
    std::ofstream csv(s / "p.csv");
    csv << "x,y,zinc\n";
    for (const Sample& p : twelve_points()) csv << p.x << "," << p.y << "," << p.value << "\n";
  }
  const auto d = run_deck(s.dir, with(kDeck, {"p.csv", "d.dat"}));
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(companion::load_deck(s / "d.dat").crs, "");
  ASSERT_EQ(run_driftkrig(s.dir, "d.dat").status, 0);
  const auto e = run_export(s.dir, {"d.dat", "GRID.OUT", "g.tif"});
  // A missing coordinate system is a notice, not a failure: the raster is still written.
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err,
            "driftkrig-export: g.tif: no coordinate system written: the deck names none "
            "(--crs names one)\n");
  EXPECT_EQ(raster_crs(s / "g.tif"), "");
  // Other outputs have no coordinate system to name.
  const auto csv = run_export(s.dir, {"d.dat", "GRID.OUT", "g.csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
}

}  // namespace
}  // namespace dk::deckgen::testing
