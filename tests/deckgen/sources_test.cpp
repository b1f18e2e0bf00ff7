// Decks written from point sources of each kind, byte for byte, and the ways
// a source or a command line is refused with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "deckgen/fixtures.h"

namespace dk::deckgen::testing {
namespace {

// Options shared by the grid-deck tests. The source and output names are left off, so each test
// copies the list and appends its own operands. The bounds are XMIN YMIN XMAX YMAX, so a cell of
// 10 over 0 0 100 80 gives the 8 rows and 10 columns that expected_deck spells out.
const std::vector<std::string> kRun = {
    "--value", "zinc", "--variogram", "0.1 1 60 0 1", "--radius", "50", "--bounds",
    "0",       "0",    "100",         "80",           "--cell",   "10"};

// The whole deck that kRun must give for twelve_points(); only the note after VALUE Y X depends on
// the source. NCLOSE 16 is not in kRun, so it pins the program's default as well. The date is a
// literal, so a run must print 1970-01-01 on whatever day the test is run. Data records put the
// value first and Y before X: the point at x 30, y 10 is "2.25 10 30". Changing kRun or the points
// means changing this text too.
std::string expected_deck(const std::string& data_note) {
  return "2    grid estimation; driftkrig-deck " + companion::version_number() +
         ", 1970-01-01\n"
         "0.1 1 60 0 1    NUGGET SILL RANGE ANGLE RATIO\n"
         "16 50    NCLOSE RADIUS\n"
         "0    ISTAT, the drift order\n"
         "8 10 80 100 10 10    NROW NCOL YTOP XRIGHT DY DX: cells covering the bounds from "
         "their lower-left corner\n"
         "1.5 5 5    VALUE Y X: " +
         data_note +
         "\n"
         "2.25 10 30\n3 8 60\n2.75 12 95\n1.75 40 10\n2.5 35 45\n3.5 45 70\n3.25 38 90\n"
         "1 75 8\n2 70 40\n2.125 78 65\n4 72 99\n";
}

// Builds CSV text from the twelve points. The row callback returns one line without its line end
// and gets a number counted from 1, which the callers below use as the id column.
std::string csv(const std::string& header,
                const std::function<std::string(const Sample&, int)>& row) {
  std::string s = header + "\n";
  int n = 0;
  for (const Sample& p : twelve_points()) s += row(p, ++n) + "\n";
  return s;
}

// std::to_string writes six decimals, and the trailing zeros are then cut. The decimal point stops
// the cut, so zeros of the whole part survive: 40 goes from "40.000000" to "40." to "40", and 0
// ends as "0". Digits past the sixth decimal are lost, so this suits only coordinates that need no
// more.
std::string num(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// One kind of source: make writes the points to the path it is given, file is both the name under
// the scratch folder and the operand on the command line, and note is what the deck must say about
// its data.
struct SourceCase {
  const char* name;
  const char* file;
  std::function<void(const std::string&)> make;
  std::vector<std::string> extra;  // further options
  const char* note;
};

// The cases differ in format, column names and column order, yet share one expected deck, so a
// swap of x and y or a lost digit in any reader shows as a byte difference. The CSV notes end at
// the layer name, since those files state no CRS.
TEST(Sources, EachKindGivesTheSameDeckWithItsOwnNote) {
  const SourceCase cases[] = {
      {"GeoPackage",
       "samples.gpkg",
       [](const std::string& p) { write_layer(p, "GPKG", twelve_points()); },
       {},
       "zinc of samples.gpkg layer samples, CRS EPSG:32631"},
      {"shapefile",
       "samples.shp",
       [](const std::string& p) { write_layer(p, "ESRI Shapefile", twelve_points()); },
       {},
       "zinc of samples.shp layer samples, CRS EPSG:32631"},
      {"GeoJSON",
       "samples.geojson",
       [](const std::string& p) { write_layer(p, "GeoJSON", twelve_points()); },
       {},
       "zinc of samples.geojson layer samples, CRS EPSG:32631"},
      {"CSV with a WKT column",
       "samples.csv",
       [](const std::string& p) {
         // WKT puts x before y while the deck puts Y before X: the second point is written "POINT
         // (30 10)" and must come out as "2.25 10 30". The geometry is quoted as one CSV field.
         test::write_file(p, csv("WKT,id,zinc", [](const Sample& s, int n) {
                            return "\"POINT (" + num(s.x) + " " + num(s.y) + ")\"," +
                                   std::to_string(n) + "," + s.value;
                          }));
       },
       {},
       "zinc of samples.csv layer samples"},
      {"CSV with x and y columns",
       "samples.csv",
       [](const std::string& p) {
         // The id column is numeric too, so it is --value zinc in kRun that settles which field is
         // the value.
         test::write_file(p, csv("id,x,y,zinc", [](const Sample& s, int n) {
                            return std::to_string(n) + "," + num(s.x) + "," + num(s.y) + "," +
                                   s.value;
                          }));
       },
       {},
       "zinc of samples.csv layer samples"},
      {"CSV with columns named by --x and --y",
       "samples.csv",
       [](const std::string& p) {
         // Here the value comes before the coordinates and the columns are called E and N, so
         // neither position nor the default names can find them; only the --x and --y options in
         // extra do.
         test::write_file(p, csv("id,zinc,E,N", [](const Sample& s, int n) {
                            return std::to_string(n) + "," + s.value + "," + num(s.x) + "," +
                                   num(s.y);
                          }));
       },
       {"--x", "E", "--y", "N"},
       "zinc of samples.csv layer samples"},
  };
  // A failed ASSERT leaves the whole test, not just the current case, so later kinds are not tried
  // after a nonzero exit.
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a folder of its own: all of them write deck.dat, which without --force is
    // refused when it exists, and three of them share the name samples.csv.
    Scratch s;
    c.make(s / c.file);
    std::vector<std::string> args = kRun;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(c.file);
    args.push_back("deck.dat");
    const auto r = run_deck(s.dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_BYTES(expected_deck(c.note), test::read_file(s / "deck.dat"));
  }
}

// Unusable values do not fail the run: the status stays 0, and a single line on standard error
// gives the total and the count for each reason.
TEST(Sources, FeaturesWithoutAUsableValueAreLeftOutAndCountedOnOneLine) {
  Scratch s;
  std::vector<Sample> pts = twelve_points();
  // One point for each reason: empty counts as null, "abc" as not a number, and "inf" parses but
  // is not finite. They are neighbours, so the fifth point is the first one kept after them.
  pts[1].value = "";
  pts[2].value = "abc";
  pts[3].value = "inf";
  test::write_file(s / "samples.csv", [&] {
    std::string t = "x,y,zinc\n";
    for (const Sample& p : pts) t += num(p.x) + "," + num(p.y) + "," + p.value + "\n";
    return t;
  }());
  std::vector<std::string> args = kRun;
  args.insert(args.end(), {"samples.csv", "deck.dat"});
  const auto r = run_deck(s.dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "driftkrig-deck: 3 features left out for their zinc: 1 null, 1 not a number, 1 not "
            "finite as a float\n");
  const std::string deck = test::read_file(s / "deck.dat");
  EXPECT_EQ(deck.find("2.25 10 30"), std::string::npos);
  // The point straight after the three left out is still written, so skipping does not end the
  // reading.
  EXPECT_NE(deck.find("1.75 40 10\n"), std::string::npos);
}

// No --value is given. The x and y columns serve as coordinates, which leaves zinc as the single
// numeric field; an id column would make the choice ambiguous, as the "two numeric fields" case
// further down shows.
TEST(Sources, TheOneNumericFieldIsTheValueAndTheWhereFilterSelects) {
  Scratch s;
  test::write_file(
      s / "p.csv", "x,y,zinc\n" + [] {
        std::string t;
        for (const Sample& p : twelve_points())
          t += num(p.x) + "," + num(p.y) + "," + p.value + "\n";
        return t;
      }());
  // The filter keeps 3, 3.5, 3.25 and 4: the bound itself passes and 2.75 does not. With --cv the
  // deck starts with 1 and has no grid record, so the data follow the drift order directly.
  const auto r = run_deck(s.dir, {"--variogram", "0 1 60 0 1", "--radius", "50", "--cv", "--where",
                                  "zinc >= 3", "p.csv", "cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES("1    cross-validation; driftkrig-deck " + companion::version_number() +
                   ", 1970-01-01\n"
                   "0 1 60 0 1    NUGGET SILL RANGE ANGLE RATIO\n"
                   "16 50    NCLOSE RADIUS\n"
                   "0    ISTAT, the drift order\n"
                   "3 8 60    VALUE Y X: zinc of p.csv layer p, where zinc >= 3\n"
                   "3.5 45 70\n3.25 38 90\n4 72 99\n",
               test::read_file(s / "cv.dat"));
}

TEST(Sources, TheDefaultModelIsChosenAndTheDefaultRadiusStatedOnce) {
  Scratch s;
  write_layer(s / "samples.gpkg", "GPKG", twelve_points());
  // Neither --variogram nor --radius is given, so both the model and the search must come from the
  // program's own choice.
  const auto r = run_deck(s.dir, {"--value", "zinc", "--cv", "samples.gpkg", "cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The kept candidate, named with its cross-validated MSE, on standard
  // error and in the deck's note; its search with the rule's note.
  EXPECT_NE(r.err.find("driftkrig-deck: model: driftkrig-variogram's model choice kept ISTAT "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("driftkrig-deck: RADIUS "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the suggested search for this model"), std::string::npos) << r.err;
  const std::string deck = test::read_file(s / "cv.dat");
  EXPECT_NE(
      deck.find("NUGGET SILL RANGE ANGLE RATIO: driftkrig-variogram's model choice kept ISTAT "),
      std::string::npos)
      << deck;
  EXPECT_NE(deck.find(", cross-validated MSE "), std::string::npos) << deck;
  EXPECT_NE(deck.find("NCLOSE RADIUS: the suggested search for this model"), std::string::npos)
      << deck;
  // The written deck is read back by the same program, which shows that the long notes after the
  // numbers do not disturb its reading. --check explains itself on standard output, hence
  // check.out in the message.
  const auto check = run_deck(s.dir, {"--check", "cv.dat"});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Sources, RadiusIsTheSearchRulesInTheAnisotropicDistance) {
  // 12 points, fewer than NCLOSE 16 others: RADIUS takes in all 11 others
  // of 95 % of the points, in the distance of RATIO 4 (across x a length
  // counts twice): the suggested search's rule, as driftkrig-variogram's.
  Scratch s;
  write_layer(s / "samples.gpkg", "GPKG", twelve_points());
  const auto r = run_deck(
      s.dir, {"--value", "zinc", "--cv", "--variogram", "0 1 60 0 4", "samples.gpkg", "cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Taking 95 % of 12 points up to whole points means all 12, so the farthest pair decides: (5, 5)
  // and (99, 72) differ by 94 in x and 67 in y, and y counts twice, giving sqrt(94^2 + 134^2),
  // about 163.6826. The line end before 16 and the blanks after the radius keep a longer number
  // from matching.
  EXPECT_NE(test::read_file(s / "cv.dat").find("\n16 163.68263    NCLOSE RADIUS"),
            std::string::npos)
      << test::read_file(s / "cv.dat");
}

// A command line that must be refused. Status 1 goes with a fault in the input, the grid or the
// output file; status 2 goes with a fault in the usage, and its message then ends with the line
// pointing to --help.
struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;
};

TEST(Sources, BadInputIsRefusedWithOneLineAndNothingWritten) {
  Scratch s;
  write_layer(s / "samples.gpkg", "GPKG", twelve_points());
  write_line_layer(s / "lines.geojson");
  // In GDAL's order the third and fifth numbers are the rotation terms; the 0.5 alone makes this
  // raster not north-up.
  const double rotated[6] = {0, 1, 0.5, 10, 0, -1};
  write_raster(s / "rotated.tif", 4, 3, rotated);
  write_raster(s / "plain.tif", 4, 3, nullptr);
  test::write_file(s / "exists.dat", "keep\n");
  test::write_file(s / "plain.csv", "u,v,zinc\n1,2,3\n");
  write_raster(s / "plain copy.tif", 4, 3, nullptr);
  std::filesystem::create_directory(s / "dir.dat");
  // The link's target is relative, so it resolves to the exists.dat beside it. Writing through the
  // link would change that file's text, which is read again after every case.
  std::filesystem::create_symlink("exists.dat", s / "alias.dat");
  const std::vector<std::string> v = {"--variogram", "0 1 60 0 1", "--radius", "50"};
  // Puts a fixed model and radius in front of a case's own arguments. Cases that bring
  // --variogram-from, or that fail on their operands, are written without it.
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.begin(), v.begin(), v.end());
    return a;
  };
  // Three groups need care when edited. --force lifts only the "file exists" refusal: an input, a
  // folder or a link is still refused with it. The column counts are the width over the cell, so
  // 1e10 over 1 passes the limit of 2147483647, and 1e100 prints as the exact value of its double.
  // For drift order 2 the least count is 2^2 + 2 = 6, so --nclose 6 is refused and 7 would be the
  // first above it.
  const ErrorCase cases[] = {
      {"missing layer", with({"--cv", "--layer", "nope", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: samples.gpkg: no layer 'nope' (layers: samples)\n"},
      {"missing field", with({"--cv", "--value", "lead", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: samples.gpkg: layer samples has no field 'lead' (fields: id, zinc)\n"},
      {"two numeric fields", with({"--cv", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: samples.gpkg: several numeric fields (fields: id, zinc): name the value "
       "with --value\n"},
      {"nothing left",
       with({"--cv", "--value", "zinc", "--where", "zinc > 100", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: samples.gpkg: no points left after --where\n"},
      {"columns of a source that is no CSV",
       with({"--cv", "--value", "zinc", "--x", "a", "--y", "b", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: samples.gpkg: --x and --y name a CSV's columns; this is a GPKG source\n"},
      {"CSV columns missing", with({"--cv", "--x", "a", "--y", "b", "plain.csv", "out.dat"}), 1,
       "driftkrig-deck: plain.csv: no columns 'a' and 'b'\n"},
      {"CSV without coordinates", with({"--cv", "plain.csv", "out.dat"}), 1,
       "driftkrig-deck: plain.csv: no geometry and no columns named x and y: name them with --x "
       "and --y\n"},
      {"not a point", with({"--cv", "lines.geojson", "out.dat"}), 1,
       "driftkrig-deck: lines.geojson: feature 2 is a LINESTRING, not a point\n"},
      {"no geotransform",
       with({"--value", "zinc", "--like", "plain.tif", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: plain.tif: the raster has no geotransform\n"},
      {"rotated", with({"--value", "zinc", "--like", "rotated.tif", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: rotated.tif: the raster is rotated (not north-up); driftkrig's grid is not\n"},
      {"too many columns",
       with({"--value", "zinc", "--bounds", "0", "0", "1e10", "1", "--cell", "1", "samples.gpkg",
             "out.dat"}),
       1,
       "driftkrig-deck: --bounds over --cell gives 1 rows and 10000000000 columns; "
       "driftkrig counts at most 2147483647 each way\n"},
      {"a count of more digits than a short buffer holds, printed whole",
       with({"--value", "zinc", "--bounds", "0", "0", "1e100", "1", "--cell", "1", "samples.gpkg",
             "out.dat"}),
       1,
       "driftkrig-deck: --bounds over --cell gives 1 rows and 1000000000000000015902891109759918046"
       "8360808563945281389781327557747838772170381060813469985856815104 columns; driftkrig "
       "counts at most 2147483647 each way\n"},
      {"output exists", with({"--cv", "--value", "zinc", "samples.gpkg", "exists.dat"}), 1,
       "driftkrig-deck: exists.dat: file exists (use --force to replace it)\n"},
      {"output is the input",
       with({"--cv", "--value", "zinc", "--force", "samples.gpkg", "samples.gpkg"}), 1,
       "driftkrig-deck: samples.gpkg: is an input (samples.gpkg)\n"},
      {"output is the input under another name",
       with({"--cv", "--value", "zinc", "--force", "samples.gpkg", "./samples.gpkg"}), 1,
       "driftkrig-deck: ./samples.gpkg: is an input (samples.gpkg)\n"},
      {"output a directory",
       with({"--cv", "--value", "zinc", "--force", "samples.gpkg", "dir.dat"}), 1,
       "driftkrig-deck: dir.dat: is a directory\n"},
      {"output a link", with({"--cv", "--value", "zinc", "--force", "samples.gpkg", "alias.dat"}),
       1, "driftkrig-deck: alias.dat: is a symbolic link (only regular files are replaced)\n"},
      {"names quoted",
       with({"--value", "zinc", "--like", "plain copy.tif", "samples.gpkg", "out.dat"}), 1,
       "driftkrig-deck: 'plain copy.tif': the raster has no geotransform\n"},
      {"variogram file missing",
       {"--cv", "--value", "zinc", "--radius", "50", "--variogram-from", "it's.txt", "samples.gpkg",
        "out.dat"},
       1,
       "driftkrig-deck: \"it's.txt\": No such file or directory\n"},
      {"extra operand quoted",
       {"--cv", "samples.gpkg", "out.dat", "more.dat"},
       2,
       "driftkrig-deck: extra operand 'more.dat'\nTry 'driftkrig-deck --help' for more "
       "information.\n"},
      {"check with an operand",
       {"--check", "exists.dat", "it's.dat"},
       2,
       "driftkrig-deck: --check takes the deck alone, not \"it's.dat\"\nTry 'driftkrig-deck "
       "--help' for more information.\n"},
      {"no grid", with({"--value", "zinc", "samples.gpkg", "out.dat"}), 2,
       "driftkrig-deck: a grid deck needs --like RASTER, or --bounds XMIN YMIN XMAX YMAX with "
       "--cell SIZE (or --cv for cross-validation)\nTry 'driftkrig-deck --help' for more information.\n"},
      {"nclose at nmin", with({"--cv", "--drift", "2", "--nclose", "6", "samples.gpkg", "out.dat"}),
       2,
       "driftkrig-deck: --nclose must be above 6 for drift order 2 (an estimate needs more than "
       "drift^2 + 2 data)\nTry 'driftkrig-deck --help' for more information.\n"},
  };
  // Taken after all the fixtures exist, so any output or leftover temporary file shows as a
  // difference. One folder can serve every case because a refusal must leave it as it was.
  const std::vector<std::string> before = files_in(s.dir);
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(s.dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_in(s.dir), before);
    EXPECT_EQ(test::read_file(s / "exists.dat"), "keep\n");
  }
}

}  // namespace
}  // namespace dk::deckgen::testing

namespace dk::deckgen::testing {
namespace {

// The expected coordinates are computed here with OGR itself instead of being written as numbers,
// so the test holds whatever the last digits of the installed projection library are.
TEST(Sources, TSrsReprojectsThePointsAsOgrDoes) {
  Scratch s;
  write_layer(s / "geo.gpkg", "GPKG", {{3.0, 45.0, "1"}, {3.01, 45.02, "2"}}, "EPSG:4326");
  const auto r =
      run_deck(s.dir, {"--cv", "--value", "zinc", "--variogram", "0 1 5000 0 1", "--radius", "5000",
                       "--t_srs", "EPSG:32631", "geo.gpkg", "cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  OGRSpatialReference wgs, utm;
  wgs.SetFromUserInput("EPSG:4326");
  utm.SetFromUserInput("EPSG:32631");
  // EPSG:4326 defines latitude first, and GDAL 3 follows that unless told otherwise. The arrays
  // below hold longitude in x, so without this order the points would be transformed with their
  // axes swapped.
  wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs, &utm));
  double x[2] = {3.0, 3.01}, y[2] = {45.0, 45.02};
  // Transform overwrites x and y in place; from here on they hold metres. Longitude 3 is the
  // central meridian of UTM zone 31, so the first x comes out at about 500000.
  ASSERT_TRUE(ct->Transform(2, x, y));
  const companion::DeckContents deck = companion::load_deck(s / "cv.dat");
  ASSERT_EQ(deck.data.NDATA, 2);
  // The deck's data count from 1 and are floats, so the doubles are narrowed before an exact
  // comparison.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(deck.data.x(i + 1), static_cast<float>(x[i]));
    EXPECT_EQ(deck.data.y(i + 1), static_cast<float>(y[i]));
  }
  // The note names the CRS the points were brought to, not the one they were stored in.
  EXPECT_NE(test::read_file(s / "cv.dat").find("layer samples, CRS EPSG:32631\n"),
            std::string::npos);
}

TEST(Sources, TheRecordDriftkrigVariogramPrintsIsTakenAsItReads) {
  Scratch s;
  write_layer(s / "samples.gpkg", "GPKG", twelve_points());
  test::write_file(s / "vg.txt", "0 3.3632882 322.88043 26.853712 47.74466\n");
  const auto r = run_deck(s.dir, {"--cv", "--value", "zinc", "--radius", "50", "--variogram-from",
                                  "vg.txt", "samples.gpkg", "cv.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The record must keep its digits exactly as the file gives them, followed by the name of the
  // file it came from.
  EXPECT_NE(test::read_file(s / "cv.dat")
                .find("\n0 3.3632882 322.88043 26.853712 47.74466    NUGGET SILL RANGE ANGLE "
                      "RATIO: from vg.txt\n"),
            std::string::npos);
  // The word stands where RANGE belongs, so two numbers read well before the failure. The run
  // writes to cv2.dat because cv.dat already exists and would be refused for that instead.
  test::write_file(s / "bad.txt", "0 1 two 0 1\n");
  const auto bad = run_deck(s.dir, {"--cv", "--value", "zinc", "--radius", "50", "--variogram-from",
                                    "bad.txt", "samples.gpkg", "cv2.dat"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "driftkrig-deck: bad.txt: not a variogram record NUGGET SILL RANGE ANGLE RATIO "
            "(run-time error F6103: READ(bad.txt): invalid real)\n");
  EXPECT_FALSE(test::file_exists(s / "cv2.dat"));
}

TEST(Sources, ASourceOfSeveralLayersNeedsLayerAndARasterInAnotherCrsIsNamed) {
  Scratch s;
  write_layer(s / "two.gpkg", "GPKG", twelve_points());
  {
    // The inner block closes the dataset before the program opens the file, so the added layer is
    // on disk by then. An empty second layer is enough to make the choice ambiguous.
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open((s / "two.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    ASSERT_TRUE(ds);
    ASSERT_TRUE(ds->CreateLayer("wells", nullptr, wkbPoint, nullptr));
  }
  const std::vector<std::string> v = {"--value",    "zinc",     "--variogram",
                                      "0 1 60 0 1", "--radius", "50"};
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> a = v;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const auto r = run_deck(s.dir, args({"--cv", "two.gpkg", "cv.dat"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "driftkrig-deck: two.gpkg: several layers (samples, wells): choose one with --layer\n");
  // Upper left corner at (0, 80) with cells of 10 by 10: over 10 columns and 8 rows this covers x
  // 0 to 100 and y 0 to 80, the area of the sample points.
  const double gt[6] = {0, 10, 0, 80, 0, -10};
  write_raster(s / "t.tif", 10, 8, gt);
  {
    // The CRS is set in a block of its own for the same reason as the layer above: closing the
    // dataset writes it out before the run.
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open((s / "t.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
    OGRSpatialReference srs;
    srs.SetFromUserInput("EPSG:28992");
    ds->SetSpatialRef(&srs);
  }
  // A CRS that differs only warns: the deck is still written with status 0, and the points are not
  // reprojected unless --t_srs asks for it. --layer is now required, since the source has two
  // layers.
  const auto like =
      run_deck(s.dir, args({"--layer", "samples", "--like", "t.tif", "two.gpkg", "g.dat"}));
  EXPECT_EQ(like.status, 0) << like.err;
  EXPECT_EQ(like.err,
            "driftkrig-deck: warning: t.tif is in EPSG:28992, the points in EPSG:32631 (--t_srs "
            "reprojects the points)\n");
}

}  // namespace
}  // namespace dk::deckgen::testing
