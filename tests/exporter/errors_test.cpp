// Every way the command refuses: its exit status, its one line on standard
// error, and nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "exporter/export_runs.h"

namespace dk::exporter::testing {
namespace {

constexpr std::size_t kRecord = 92;  // GRID.OUT record: 72 + 2 + 16 + 2 bytes

// Overwrites in place, as many bytes as `put` holds, so the record length and every later offset
// stay the same. A `put` of another width than its field would spill into the next one.
std::string with(std::string text, std::size_t at, const std::string& put) {
  return text.replace(at, put.size(), put);
}

// Status 1 is a refusal of the input or the output, 2 a wrong command line. A message of status 2
// carries its own final line end, in `usage`; the loop adds one to the others.
struct Case {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string message;  // after "driftkrig-export: "
};

TEST(ExportErrors, RefusesWithOneLineAndWritesNothing) {
  Scratch s;
  // Leaves deck.dat, GRID.OUT and report.txt in the directory; the cases name these, or altered
  // copies of them.
  run_driftkrig(s, grid_deck());
  const std::string g = test::read_file(s / "GRID.OUT");
  // The edits below need two whole records and a rest; on a shorter file `substr` and `replace`
  // could throw instead of failing with a clear message.
  ASSERT_GE(g.size(), 3 * kRecord);
  // The fixed offsets, and the messages that speak of row 1, column 1, hold only if this node
  // comes first in fields 12 characters wide.
  ASSERT_EQ(g.substr(0, 24), "           1           1");
  const std::string rec1 = g.substr(0, kRecord), rec2 = g.substr(kRecord, kRecord);
  const std::string rest = g.substr(2 * kRecord);
  test::write_file(s / "letter.out", with(g, kRecord + 60, "x"));
  test::write_file(s / "cut.out", g.substr(0, kRecord + 50));
  test::write_file(s / "half.out", g.substr(0, kRecord + 74));
  test::write_file(s / "order.out", rec2 + rec1 + rest);
  test::write_file(s / "twice.out", rec1 + rec1 + rec2 + rest);
  // The cells are 10 wide from x = 0, so the node of column 1 is at 5; 5.5 is a valid number that
  // belongs to no node of this deck.
  test::write_file(s / "moved.out", with(g, 40, "        5.500000"));
  test::write_file(s / "outside.out", with(g, 12, "           6"));
  // The three bytes put a blank at 72 and move the line end one byte on, over the first byte of
  // the variance line. The first line then has 73 characters instead of 72.
  test::write_file(s / "wide.out", with(g, 72, " \r\n"));
  test::write_file(s / "huge.out", with(g, 56, "          1E+999"));
  test::write_file(s / "huge2.out", with(g, 74, "         -1E+999"));
  // Just above the largest float, about 3.4028E+38, where the two 1E+999 copies are beyond a
  // double as well.
  test::write_file(s / "huge3.out", with(g, 40, "         3.5E+38"));
  // Nothing follows the mode, so the refusal must come from this first number alone.
  test::write_file(s / "three.dat", "3\n");
  test::write_file(s / "bad.dat", "2\n0.1 x\n");
  std::string flat = grid_deck();
  // The first match is the step pair at the end of the grid line; the second of the two, DX,
  // becomes 0 and DY stays 10.
  flat.replace(flat.find("10.0 10.0"), 9, "10.0 0.0");
  test::write_file(s / "flat.dat", flat);
  test::write_file(s / "cv.dat", cv_deck());
  // Rows going up from near the largest float: row 5's y is beyond it; and
  // a grid whose first y is.
  std::string tall = grid_deck(), far = grid_deck();
  // 23 is the length of the grid line being replaced. With YTOP 3.0E38 and DY -1.0E37, row r has
  // its node at 3.0E38 + (r - 0.5) * 1.0E37: row 4 at 3.35E38 still fits a float, row 5 at 3.45E38
  // does not.
  tall.replace(tall.find("4 5 40.0 50.0 10.0 10.0"), 23, "5 5 3.0E38 50.0 -1.0E37 10.0");
  far.replace(far.find("4 5 40.0 50.0 10.0 10.0"), 23, "4 5 3.0E38 50.0 1.0E38 10.0");
  test::write_file(s / "tall.dat", tall);
  test::write_file(s / "far.dat", far);
  // Goes with tall.dat: the very first record names row 5, the one whose y overflows.
  test::write_file(s / "row5.out", with(g, 0, "           5"));
  std::string vast = grid_deck();
  // 2E9 * 2E9 nodes * 2 bands * 4 bytes is 3.2E19, above 2^63 (about 9.2E18), though each count on
  // its own fits a 32-bit integer.
  vast.replace(vast.find("4 5 40.0 50.0 10.0 10.0"), 23,
               "2000000000 2000000000 40.0 50.0 10.0 10.0");
  test::write_file(s / "vast.dat", vast);
  // The results paired with vast.dat: an empty file, so the expected message about the raster's
  // size must come before any complaint about records.
  test::write_file(s / "none.out", "");
  // A known content, read again after the loop to show that no case wrote to it, directly or
  // through alias.tif.
  test::write_file(s / "taken.tif", "mine");
  // What an output's name may not replace, with --force neither.
  ASSERT_EQ(::mkdir((s / "dir.csv").c_str(), 0777), 0);
  // Anything written through this link would land in the command's standard output, which the loop
  // expects to be empty.
  ASSERT_EQ(::symlink("/proc/self/fd/1", (s / "stdout.csv").c_str()), 0);
  ASSERT_EQ(::symlink("taken.tif", (s / "alias.tif").c_str()), 0);
  // (Never a device of the system's, such as /dev/null: a fault would replace it.)
  ASSERT_EQ(::mkfifo((s / "fifo.csv").c_str(), 0666), 0);
  // A copy of the deck under the name of the raster's side file, and an
  // orphan side file that GDAL would take for the new raster's.
  test::write_file(s / "o.prj", grid_deck());
  test::write_file(s / "orphan.prj", "PROJCS[\"old\"]");

  // Begins with a line end because it follows directly on the message, and ends with one, so
  // nothing is added after it.
  const std::string usage = "\nTry 'driftkrig-export --help' for more information.\n";
  // All cases run in one directory, many with the same output name. That works only because none
  // may leave a file: a stray o.tif would make later cases fail with "file exists".
  const std::vector<Case> cases = {
      {"missing deck", {"nope.dat", "GRID.OUT", "o.tif"}, 1, "nope.dat: No such file or directory"},
      {"missing results",
       {"deck.dat", "NOPE.OUT", "o.tif"},
       1,
       "NOPE.OUT: No such file or directory"},
      {"malformed deck",
       {"bad.dat", "GRID.OUT", "o.tif"},
       1,
       "bad.dat: run-time error F6103: READ(bad.dat): invalid real"},
      {"neither mode",
       {"three.dat", "GRID.OUT", "o.tif"},
       1,
       "three.dat: neither a cross-validation deck (1) nor a grid deck (2): IOPT is 3"},
      {"malformed number",
       {"deck.dat", "letter.out", "o.tif"},
       1,
       "letter.out:3: malformed number"},
      {"cut in a line",
       {"deck.dat", "cut.out", "o.csv"},
       1,
       "cut.out:3: the file ends inside a record: a GRID.OUT cut short"},
      {"cut after a line",
       {"deck.dat", "half.out", "o.tif"},
       1,
       "half.out:4: the file ends inside a record: a GRID.OUT cut short"},
      {"out of order",
       {"deck.dat", "order.out", "o.tif"},
       1,
       "order.out:3: row 1, column 1 after row 1, column 2: not in the order a run writes"},
      {"duplicated",
       {"deck.dat", "twice.out", "o.csv"},
       1,
       "twice.out:3: row 1, column 1 a second time: not in the order a run writes"},
      {"another deck's node",
       {"deck.dat", "moved.out", "o.tif"},
       1,
       "moved.out:1: x of row 1, column 1 is 5.500000, the deck's node is at 5.000000: "
       "results of another deck"},
      {"outside the grid",
       {"deck.dat", "outside.out", "o.tif"},
       1,
       "outside.out:1: row 1, column 6 is not a node of the deck's grid (4 rows, 5 columns)"},
      {"wrong line length",
       {"deck.dat", "wide.out", "o.tif"},
       1,
       "wide.out:1: not the first line of a GRID.OUT record (72 characters: row, column, y, x, "
       "estimate)"},
      {"estimate beyond floats",
       {"deck.dat", "huge.out", "o.csv"},
       1,
       "huge.out:1: the estimate 1E+999 is beyond the float range"},
      {"variance beyond floats",
       {"deck.dat", "huge2.out", "o.tif"},
       1,
       "huge2.out:2: the kriging variance -1E+999 is beyond the float range"},
      {"x beyond floats",
       {"deck.dat", "huge3.out", "o.csv"},
       1,
       "huge3.out:1: x 3.5E+38 is beyond the float range"},
      {"a report for GRID.OUT",
       {"deck.dat", "report.txt", "o.csv"},
       1,
       "report.txt:1: not the first line of a GRID.OUT record (72 characters: row, column, y, "
       "x, estimate)"},
      {"a row's y beyond floats",
       {"tall.dat", "row5.out", "o.csv"},
       1,
       "row5.out:1: the deck's y of row 5 overflows the float range: results of another deck"},
      {"the grid's corner beyond floats",
       {"far.dat", "GRID.OUT", "o.csv"},
       1,
       "far.dat: the grid's node coordinates overflow the float range"},
      {"a raster beyond GDAL's count",
       {"vast.dat", "none.out", "o.tif"},
       1,
       "o.tif: a raster of 2000000000 x 2000000000 nodes in 2 bands of 32-bit floats is beyond "
       "the 2^63 bytes GDAL can count"},
      {"cells without area",
       {"flat.dat", "GRID.OUT", "o.tif"},
       1,
       "flat.dat: the grid's cells have no area (DX or DY is 0)"},
      {"cross-validation to a raster",
       {"cv.dat", "report.txt", "o.tif"},
       1,
       "cv.dat: a cross-validation deck's results go to CSV or PNG, not to a raster"},
      {"unknown extension",
       {"deck.dat", "GRID.OUT", "o.xyz1"},
       1,
       "o.xyz1: unknown output format .xyz1: name one with -of"},
      {"no extension",
       {"deck.dat", "GRID.OUT", "o"},
       1,
       "o: no extension to tell the format by: name one with -of"},
      {"raster without extension",
       {"-of", "AAIGrid", "deck.dat", "GRID.OUT", "o"},
       1,
       "o: a raster's name needs an extension"},
      {"unknown -of",
       {"-of", "Nope", "deck.dat", "GRID.OUT", "o.tif"},
       1,
       "unknown output format: Nope (CSV, PNG or a GDAL raster format that GDAL can write)"},
      {"unknown CRS",
       {"--crs", "EPSG:999999", "deck.dat", "GRID.OUT", "o.tif"},
       1,
       "unknown coordinate system: EPSG:999999"},
      {"existing output",
       {"deck.dat", "GRID.OUT", "taken.tif"},
       1,
       "taken.tif: file exists (use --force to replace it)"},
      {"the results as output",
       {"--force", "-of", "CSV", "deck.dat", "GRID.OUT", "GRID.OUT"},
       1,
       "GRID.OUT: is the run's deck or results, which stay as they are"},
      {"the results by another name",
       {"--force", "-of", "CSV", "deck.dat", "GRID.OUT", "./GRID.OUT"},
       1,
       "./GRID.OUT: is the run's deck or results, which stay as they are"},
      {"a side file as the deck",
       {"-f", "--crs", "EPSG:28992", "o.prj", "GRID.OUT", "o.asc"},
       1,
       "o.prj: is the run's deck or results, which stay as they are"},
      {"the deck taken for a side file",
       {"-f", "o.prj", "GRID.OUT", "o.asc"},
       1,
       "o.prj: is the run's deck or results, which stay as they are"},
      {"an orphan side file",
       {"deck.dat", "GRID.OUT", "orphan.asc"},
       1,
       "orphan.prj: file exists (use --force to replace it)"},
      {"a directory", {"deck.dat", "GRID.OUT", "dir.csv"}, 1, "dir.csv: is a directory"},
      {"a directory with --force",
       {"-f", "deck.dat", "GRID.OUT", "dir.csv"},
       1,
       "dir.csv: is a directory"},
      {"a link to standard output",
       {"-f", "deck.dat", "GRID.OUT", "stdout.csv"},
       1,
       "stdout.csv: is a symbolic link (only regular files are replaced)"},
      {"a link to a file",
       {"-f", "deck.dat", "GRID.OUT", "alias.tif"},
       1,
       "alias.tif: is a symbolic link (only regular files are replaced)"},
      {"a FIFO",
       {"-f", "deck.dat", "GRID.OUT", "fifo.csv"},
       1,
       "fifo.csv: is not a regular file (only regular files are replaced)"},
      {"a name with a line end",
       {"deck.dat", "GRID.OUT", "a\nb\x1b[2J.xyz1"},
       1,
       "'a'$'\\n''b'$'\\033''[2J.xyz1': unknown output format .xyz1: name one with -of"},
      {"a missing deck of an odd name",
       {"it's.dat", "GRID.OUT", "o.tif"},
       1,
       "\"it's.dat\": No such file or directory"},
      {"no arguments", {}, 2, "expected DECK RESULTS OUTPUT" + usage},
      {"too many", {"deck.dat", "GRID.OUT", "o.tif", "x"}, 2, "too many arguments: 'x'" + usage},
      {"unknown option",
       {"--bogus", "deck.dat", "GRID.OUT", "o.tif"},
       2,
       "unknown option '--bogus'" + usage},
      {"option without value",
       {"deck.dat", "GRID.OUT", "o.tif", "--crs"},
       2,
       "option '--crs' requires an argument" + usage},
      {"bad band",
       {"-b", "3", "deck.dat", "GRID.OUT", "o.tif"},
       2,
       "option '-b' takes 1 (estimate) or 2 (kriging variance)" + usage},
      {"raster option for CSV",
       {"--crs", "EPSG:28992", "deck.dat", "GRID.OUT", "o.csv"},
       2,
       "--crs, -co and -b are for raster formats only" + usage},
  };
  // Taken once, after every input is in place, and compared after each case; a file left by one
  // case therefore shows in the later ones too.
  const std::vector<std::string> before = files_in(s);
  for (const Case& c : cases) {
    // The checks are EXPECTs, so one wrong case does not hide the rest, and `c.name` tells which
    // it was.
    const auto r = run_export(s, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    const bool usage_error = c.status == 2;
    // The whole of standard error is compared, so an extra warning, from GDAL for instance, fails
    // the case too.
    EXPECT_EQ(r.err, "driftkrig-export: " + c.message + (usage_error ? "" : "\n")) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // Compares names only; a file rewritten under its own name would pass here, which is why two
    // contents are checked after the loop.
    EXPECT_EQ(files_in(s), before) << c.name;
  }
  EXPECT_EQ(test::read_file(s / "taken.tif"), "mine");
  // This file is the deck in two --force cases whose output is o.asc, so it shares its name with
  // that raster's side file. It must survive both the writing of a new .prj and the removal of an
  // old one.
  EXPECT_EQ(test::read_file(s / "o.prj"), grid_deck());
}

// A replaced raster goes with all its files: nothing of the old one (a .prj
// with its coordinate system, an .aux.xml) stays to be read with the new one.
TEST(ExportErrors, ForceReplacesTheWholeOldRaster) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  struct Case {
    std::string name;
    std::vector<std::string> first;
    std::vector<std::string> after;  // the files of the new raster
  };
  // The first run puts the coordinate system outside the raster: in g.prj for the ASCII grid, and
  // in an .aux.xml for the TIFF, since the BASELINE profile writes no GeoTIFF tags. The second run
  // names no system, so neither file may remain.
  const Case cases[] = {
      {"g.asc", {"--crs", "EPSG:28992"}, {"g.asc", "g.asc.aux.xml"}},
      {"t.tif", {"--crs", "EPSG:28992", "-co", "PROFILE=BASELINE"}, {"t.tif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.first;
    args.insert(args.end(), {"deck.dat", "GRID.OUT", c.name});
    auto r = run_export(s, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Without this the later check for an empty system would prove nothing, since there might have
    // been none to remove.
    ASSERT_NE(read_raster(s / c.name).crs_wkt, "");
    r = run_export(s, {"--force", "deck.dat", "GRID.OUT", c.name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_raster(s / c.name).crs_wkt, "");
    std::vector<std::string> files;
    // The first two characters, "g." or "t.", pick the raster and its side files and pass over
    // deck.dat, GRID.OUT and report.txt. The names come sorted, so `after` must list them in that
    // order.
    for (const std::string& f : files_in(s))
      if (f.rfind(c.name.substr(0, 2), 0) == 0) files.push_back(f);
    EXPECT_EQ(files, c.after);
  }
}

// Names up to the system's limit: the temporary names stay short.
TEST(ExportErrors, LongestNames) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  for (const std::string ext : {".csv", ".tif", ".png"}) {
    // 255 bytes in all, for instance 251 letters and ".csv"; a temporary name made by adding even
    // one character to it would be too long for the system.
    const std::string name = std::string(255 - ext.size(), 'n') + ext;
    const auto r = run_export(s, {"deck.dat", "GRID.OUT", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(test::file_exists(s / name)) << ext;
  }
}

TEST(ExportErrors, ForceReplacesAnExistingOutput) {
  Scratch s;
  run_driftkrig(s, grid_deck());
  test::write_file(s / "out.csv", "old");
  const auto r = run_export(s, {"--force", "deck.dat", "GRID.OUT", "out.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // `rfind` with position 0 tests only the start of the text; finding the header there shows that
  // "old" was replaced, not added to.
  EXPECT_EQ(test::read_file(s / "out.csv").rfind("row,col,x,y,estimate,variance\n", 0), 0u);
}

TEST(ExportErrors, HelpAndVersion) {
  Scratch s;
  // No operands are given, which without this option is a usage error with status 2.
  const auto help = run_export(s, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: driftkrig-export [OPTION]... DECK RESULTS OUTPUT\n", 0), 0u);
  const auto version = run_export(s, {"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the fixed start is compared, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("driftkrig-export (driftkrig) ", 0), 0u);
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace dk::exporter::testing
