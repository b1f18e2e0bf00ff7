// The grid of a template raster: every node the program places is the
// centre of the raster's cell, and the exported raster lines up with the
// template exactly. Coordinates relative to an origin come back in the
// original ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/byte_source.h"
#include "companion/deck_input.h"
#include "deck/free_format.h"
#include "deckgen/fixtures.h"
#include "runs/grid_run.h"

namespace dk::deckgen::testing {
namespace {

// The twelve points moved and scaled into [x0, x0 + w] x [y0, y0 + h].
void write_points(const std::string& path, double x0, double y0, double w, double h) {
  std::vector<Sample> pts = twelve_points();
  for (Sample& p : pts) {
    // 100 and 80 are the extents of twelve_points(). With x0 = 1000.5 and w = 1.5 the first
    // point's x of 5 becomes 1000.575; with y0 = 1998.75 and h = 2 its y of 5 becomes 1998.875.
    p.x = x0 + p.x / 100 * w;
    p.y = y0 + p.y / 80 * h;
  }
  write_layer(path, "GPKG", pts);
}

// One line of the grid output. The coordinates are floats, so they can be compared with == against
// an expected value cast to float.
struct Record {
  std::int32_t row = 0, col = 0;
  float y = 0, x = 0, estimate = 0, variance = 0;
};
// Parses the grid output with the deck's own free-format reader, until read reports no further
// record. The pointer list fixes the column order: y comes before x, as row comes before col.
std::vector<Record> read_grid_out(const std::string& path) {
  StringSource src(test::read_file(path));
  FreeFormatReader reader(src, path);
  std::vector<Record> out;
  for (Record r; reader.read({&r.row, &r.col, &r.y, &r.x, &r.estimate, &r.variance}, true);)
    out.push_back(r);
  return out;
}

// A geotransform in GDAL's order: x of the corner, x step per column, a rotation term, y of the
// corner, a rotation term, y step per row.
struct Template {
  const char* name;
  double gt[6];
};

TEST(LikeRaster, NodesAreTheCellCentresAndTheExportLinesUpExactly) {
  constexpr int kW = 6, kH = 4;
  // All four templates cover the same rectangle, x from 1000.5 to 1002 (6 * 0.25) and y from
  // 1998.75 to 2000.75 (4 * 0.5); they differ in the corner they start from and the signs of their
  // steps. The numbers are exact in binary, so the comparisons below need no tolerance.
  const Template cases[] = {
      {"north-up", {1000.5, 0.25, 0, 2000.75, 0, -0.5}},
      {"south-up", {1000.5, 0.25, 0, 1998.75, 0, 0.5}},
      {"columns westward", {1002, -0.25, 0, 2000.75, 0, -0.5}},
      {"both turned", {1002, -0.25, 0, 1998.75, 0, 0.5}},
  };
  for (const Template& t : cases) {
    SCOPED_TRACE(t.name);
    Scratch s;
    write_points(s / "samples.gpkg", 1000.5, 1998.75, 1.5, 2);
    write_raster(s / "template.tif", kW, kH, t.gt);
    const auto r = run_deck(s.dir, {"--value", "zinc", "--variogram", "0 1 5 0 1", "--radius", "10",
                                    "--like", "template.tif", "samples.gpkg", "deck.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // The program's node placement, node by node.
    const companion::DeckContents deck = companion::load_deck(s / "deck.dat");
    ASSERT_EQ(deck.grid.NROW, kH);
    ASSERT_EQ(deck.grid.NCOL, kW);
    // Rows and columns count from 1, so the centre of a cell lies at index - 0.5 steps from the
    // corner. For the north-up template row 1 is at 2000.75 - 0.25 = 2000.5 and column 1 at 1000.5
    // + 0.125 = 1000.625.
    const GridGeometry geo(deck.grid);
    for (int row = 1; row <= kH; ++row)
      EXPECT_EQ(geo.ynode(row), static_cast<float>(t.gt[3] + (row - 0.5) * t.gt[5])) << row;
    for (int col = 1; col <= kW; ++col)
      EXPECT_EQ(geo.xnode(col), static_cast<float>(t.gt[0] + (col - 0.5) * t.gt[1])) << col;

    // And as the run prints them.
    const auto run = run_driftkrig(s.dir, "deck.dat");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Record> recs = read_grid_out(s / "GRID.OUT");
    EXPECT_EQ(recs.size(), static_cast<std::size_t>(kW * kH));
    // Each record is checked against its own row and col, so the order in which the run prints the
    // nodes does not matter here.
    for (const Record& rec : recs) {
      EXPECT_EQ(rec.x, static_cast<float>(t.gt[0] + (rec.col - 0.5) * t.gt[1]));
      EXPECT_EQ(rec.y, static_cast<float>(t.gt[3] + (rec.row - 0.5) * t.gt[5]));
    }

    const auto ex = run_export(s.dir, {"deck.dat", "GRID.OUT", "out.tif"});
    ASSERT_EQ(ex.status, 0) << ex.err;
    const Raster out = read_raster(s / "out.tif");
    EXPECT_EQ(out.width, kW);
    EXPECT_EQ(out.height, kH);
    // The same cells, written north-up.
    const std::array<double, 6> want = {std::min(t.gt[0], t.gt[0] + kW * t.gt[1]),
                                        std::fabs(t.gt[1]),
                                        0,
                                        std::max(t.gt[3], t.gt[3] + kH * t.gt[5]),
                                        0,
                                        -std::fabs(t.gt[5])};
    // South-up starts at 1998.75 and its far edge is 1998.75 + 4 * 0.5 = 2000.75, which becomes
    // the top. Westward columns start at 1002 and end at 1000.5, which becomes the left edge. All
    // four cases thus expect the same geotransform.
    EXPECT_EQ(out.gt, want);
    // Only the north-up template is already in the exported orientation, so only it must come back
    // number for number.
    if (t.gt[1] > 0 && t.gt[5] < 0) {
      const std::array<double, 6> same = {t.gt[0], t.gt[1], t.gt[2], t.gt[3], t.gt[4], t.gt[5]};
      EXPECT_EQ(out.gt, same);
    }
  }
}

double parse_double(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Splits plain CSV into cells and drops the header line. Quoted cells are not handled, and every
// row has to end in a newline, because the next row is looked for just after it.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t pos = text.find('\n') + 1;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::vector<std::string> cells;
    std::size_t a = pos;
    for (;;) {
      const std::size_t comma = text.find(',', a);
      // A comma found beyond the end of this line belongs to a later row, so the rest of the line
      // is the last cell.
      if (comma == std::string::npos || comma > end) {
        cells.push_back(text.substr(a, end - a));
        break;
      }
      cells.push_back(text.substr(a, comma - a));
      a = comma + 1;
    }
    rows.push_back(cells);
    pos = end + 1;
  }
  return rows;
}

// UTM-sized coordinates with points half a metre apart: float32 holds a
// northing of 5,000,000 to 0.5.
TEST(Origin, UtmCoordinatesWarnWithoutAnOriginAndComeBackExactlyWithOne) {
  Scratch s;
  write_points(s / "samples.gpkg", 500000, 5000000, 10, 8);
  const std::vector<std::string> grid = {
      "--value", "zinc",    "--variogram", "0 1 20 0 1", "--radius", "40", "--bounds",
      "500000",  "5000000", "500010",      "5000008",    "--cell",   "1.5"};
  // Copies the shared options before adding to them, so the runs with and without an origin use
  // the same grid and variogram.
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> a = grid;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const auto plain = run_deck(s.dir, args({"samples.gpkg", "plain.dat"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  // 5000007.8 is the largest northing: the point at y = 78 goes to 5000000 + 78 / 80 * 8.
  EXPECT_NE(
      plain.err.find("driftkrig-deck: warning: coordinates up to 5000007.8 are held in float32 "
                     "to 0.5, more than 1/100 of the smallest distance between points"),
      std::string::npos)
      << plain.err;
  // The lowest coordinates are 500000.5 and 5000000.5, so the proposed origin is a whole number
  // below them and not a data point.
  EXPECT_NE(plain.err.find("--origin auto (origin 500000 5000000)"), std::string::npos)
      << plain.err;

  const auto r = run_deck(s.dir, args({"--origin", "auto", "samples.gpkg", "deck.dat"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const companion::DeckContents deck = companion::load_deck(s / "deck.dat");
  EXPECT_EQ(deck.origin.x, 500000);
  EXPECT_EQ(deck.origin.y, 5000000);
  EXPECT_EQ(deck.data.x(1), 0.5f);  // 500000 + 5/100*10 less the origin

  ASSERT_EQ(run_driftkrig(s.dir, "deck.dat").status, 0);
  const GridGeometry geo(deck.grid);
  ASSERT_EQ(run_export(s.dir, {"deck.dat", "GRID.OUT", "grid.csv"}).status, 0);
  const auto rows = csv_rows(test::read_file(s / "grid.csv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(deck.grid.NROW * deck.grid.NCOL));
  for (const auto& row : rows) {
    const int r_ = std::stoi(row[0]), c = std::stoi(row[1]);
    // The node is a small float relative to the origin; the sum is formed in double. Equality
    // therefore also requires the CSV to print enough digits to give the same double back.
    EXPECT_EQ(parse_double(row[2]), 500000.0 + geo.xnode(c)) << row[2];
    EXPECT_EQ(parse_double(row[3]), 5000000.0 + geo.ynode(r_)) << row[3];
  }
  ASSERT_EQ(run_export(s.dir, {"deck.dat", "GRID.OUT", "grid.tif"}).status, 0);
  const Raster tif = read_raster(s / "grid.tif");
  // The grid grows upwards from the lower bound, so its top is 5000000 + 6 * 1.5 = 5000009, above
  // the requested 5000008.
  const std::array<double, 6> want = {500000, 1.5, 0, 5000009, 0, -1.5};  // 6 rows cover 8
  EXPECT_EQ(tif.gt, want);

  // Cross-validation: the data's coordinates, origin plus the deck's floats.
  const auto cv =
      run_deck(s.dir, {"--value", "zinc", "--variogram", "0 1 20 0 1", "--radius", "40", "--cv",
                       "--origin", "500000", "5000000", "samples.gpkg", "cv.dat"});
  ASSERT_EQ(cv.status, 0) << cv.err;
  // The cross-validation report goes to standard output, and the export needs it as a file.
  // run_driftkrig takes no options, so the runner is called directly.
  test::RunOptions o;
  o.stdout_path = s / "report.txt";
  ASSERT_EQ(test::run_program_with(s.dir, {"cv.dat"}, o).status, 0);
  ASSERT_EQ(run_export(s.dir, {"cv.dat", "report.txt", "cv.csv"}).status, 0);
  const companion::DeckContents cvdeck = companion::load_deck(s / "cv.dat");
  for (const auto& row : csv_rows(test::read_file(s / "cv.csv"))) {
    // The first cell is the location number, which counts from 1 as the deck's data does.
    const int loc = std::stoi(row[0]);
    EXPECT_EQ(parse_double(row[1]), 500000.0 + cvdeck.data.x(loc));
    EXPECT_EQ(parse_double(row[2]), 5000000.0 + cvdeck.data.y(loc));
  }
}

// Near 5,000,000 a float32 step is 0.5, so the northings .1 and .2 both round to 5000000, while
// 500000.5 is held exactly in both. The third point stays apart. The loss is only a warning: the
// deck is still written with status 0.
TEST(Origin, PointsThatBecomeOneLocationInFloatAreReported) {
  Scratch s;
  write_layer(s / "p.gpkg", "GPKG",
              {{500000.5, 5000000.1, "1"}, {500000.5, 5000000.2, "2"}, {500003, 5000004, "3"}});
  const auto r = run_deck(s.dir, {"--cv", "--value", "zinc", "--variogram", "0 1 20 0 1",
                                  "--radius", "40", "p.gpkg", "cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("driftkrig-deck: warning: 1 pair of distinct points become one location "
                       "in float32 (first: features 1 and 2)\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace dk::deckgen::testing
