/*
 * Checks the CSV and raster exports of grid runs against the GRID.OUT that a real run has just
 * left in the same scratch directory. Each test therefore runs driftkrig first, then the exporter
 * on the deck and that file, and compares what comes out with the run's own records.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>

#include "deck/free_format.h"
#include "exporter/export_runs.h"

namespace dk::exporter::testing {
namespace {

// Empty fields between separators are kept, but a separator at the very end adds no part: "a,b,"
// gives two. The CSV's last line end thus yields no extra line.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// The CSV holds GRID.OUT's own texts, x before y; read back, they are the
// floats the program reads from GRID.OUT.
TEST(GridCsv, HoldsGridOutsTextsAndReadsBackToTheSameFloats) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  const auto r = run_export(s, {"deck.dat", "GRID.OUT", "out.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::string expected = "row,col,x,y,estimate,variance\n";
  std::istringstream grid(test::read_file(s / "GRID.OUT"));
  // GRID.OUT has y before x, so the two are read in that order and written swapped. They stay
  // strings, since a conversion to numbers could change their digits.
  for (std::string row, col, y, x, e, v; grid >> row >> col >> y >> x >> e >> v;)
    expected += row + "," + col + "," + x + "," + y + "," + e + "," + v + "\n";
  const std::string csv = test::read_file(s / "out.csv");
  EXPECT_BYTES(expected, csv);

  const std::vector<GridNode> nodes = read_grid_out(s / "GRID.OUT");
  const std::vector<std::string> lines = split(csv, '\n');
  // One line more than the nodes, for the header: node i stands on line i + 1. The assertion also
  // keeps the indexing below in range.
  ASSERT_EQ(lines.size(), nodes.size() + 1);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::vector<std::string> f = split(lines[i + 1], ',');
    ASSERT_EQ(f.size(), 6u) << lines[i + 1];
    EXPECT_EQ(parse_integer(f[0], "csv"), nodes[i].row);
    EXPECT_EQ(parse_integer(f[1], "csv"), nodes[i].col);
    EXPECT_TRUE(same_float(parse_real(f[2], "csv"), nodes[i].x)) << lines[i + 1];
    EXPECT_TRUE(same_float(parse_real(f[3], "csv"), nodes[i].y)) << lines[i + 1];
    EXPECT_TRUE(same_float(parse_real(f[4], "csv"), nodes[i].estimate)) << lines[i + 1];
    EXPECT_TRUE(same_float(parse_real(f[5], "csv"), nodes[i].variance)) << lines[i + 1];
  }
}

// A grid where no node is estimated leaves GRID.OUT empty: the CSV has its
// header only, the raster is NODATA throughout.
TEST(GridCsv, EmptyGridOutGivesTheHeaderOnly) {
  Scratch s;
  std::string deck = grid_deck();
  // If the deck no longer held this text, find would return npos and replace would throw, so the
  // edit cannot be skipped silently.
  deck.replace(deck.find("8 12.0"), 6, "8 0.5");
  run_driftkrig(s, deck);
  // Confirms that the edited deck really estimates no node before the exports are judged.
  ASSERT_EQ(test::read_file(s / "GRID.OUT"), "");
  ASSERT_EQ(run_export(s, {"deck.dat", "GRID.OUT", "out.csv"}).status, 0);
  EXPECT_EQ(test::read_file(s / "out.csv"), "row,col,x,y,estimate,variance\n");
  ASSERT_EQ(run_export(s, {"deck.dat", "GRID.OUT", "out.tif"}).status, 0);
  const Raster raster = read_raster(s / "out.tif");
  // NODATA is exactly -FLT_MAX, so plain equality is enough.
  for (const auto& band : raster.pixels)
    for (float v : band) EXPECT_EQ(v, -FLT_MAX);
}

}  // namespace
}  // namespace dk::exporter::testing
