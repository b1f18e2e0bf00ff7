/*
 * Turns the command line into an Options value and holds the help text. parse_arguments works in
 * two stages: a scan loop converts and range-checks each option as it comes, then the checks after
 * the loop judge the combination, which has to wait because options may arrive in any order. Help,
 * version and --check return before the checks that concern writing a deck. Mistakes found on the
 * way are thrown as UsageError, so no half-checked Options is returned.
 */
#include "deckgen/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "companion/arguments.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "model/search.h"

namespace dk::deckgen {
namespace {

using companion::UsageError;

// Accepts a word only when strtod uses all of it: "12m" leaves end on the m and gives nothing.
// "nan" and "inf" do parse, so isfinite has to turn them away, and errno catches "1e999". It
// returns nothing instead of throwing because --cell uses it to test a word that may not be meant
// as a number.
std::optional<double> number_or_none(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

double number(const std::string& opt, const std::string& text) {
  const auto v = number_or_none(text);
  if (!v) throw UsageError("invalid number '" + text + "' for " + opt);
  return *v;
}

int whole(const std::string& opt, const std::string& text, int lo, int hi) {
  const double v = number(opt, text);
  // The range is tested on the double, before the cast, since converting a double outside int's
  // range is undefined. "3.0" and "3e0" pass as 3; "2.5" fails because its floor is 2.
  if (!(v >= lo && v <= hi && v == std::floor(v)))
    throw UsageError(opt + " must be a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + text + "'");
  return static_cast<int>(v);
}

// Five numbers separated by blanks or commas, each as a float.
VariogramRecord variogram_record(const std::string& text) {
  std::vector<double> v;
  std::string word;
  // The loop goes one step past the end and sees a blank there, which flushes the last word. Empty
  // words are skipped, so "0, 1  500,0 1" gives five numbers however the separators are mixed or
  // repeated.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) v.push_back(number("--variogram", word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (v.size() != 5)
    throw UsageError("--variogram takes five numbers \"NUGGET SILL RANGE ANGLE RATIO\", not '" +
                     text + "'");
  // A double beyond the largest float cannot be converted to float with a defined result, so this
  // test must come before the casts below.
  for (double x : v)
    if (!(std::fabs(x) <= 3.4028234663852886e38))
      throw UsageError("--variogram: '" + text + "' holds a number beyond the float range");
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
          static_cast<float>(v[3]), static_cast<float>(v[4])};
}

}  // namespace

Options parse_arguments(const std::vector<std::string>& args) {
  Options o;
  companion::ArgumentScanner scan(args);
  while (scan.next_option()) {
    const std::string& name = scan.name();
    // Each call takes one more value from the scanner, so an option with several values calls it
    // several times, in the order the values are written.
    auto text = [&] { return scan.value(false); };
    if (scan.help_or_version(o.help, o.version)) continue;
    if (name == "--force") scan.flag(o.force);
    else if (name == "--cv") scan.flag(o.cross_validation);
    else if (name == "--check") o.check = text();
    else if (name == "--layer") o.layer = text();
    else if (name == "--where") o.where = text();
    else if (name == "--x") o.x_column = text();
    else if (name == "--y") o.y_column = text();
    else if (name == "--value") o.value_field = text();
    else if (name == "--t_srs") o.t_srs = text();
    else if (name == "--like") o.like = text();
    else if (name == "--bounds") {
      std::array<double, 4> b{};
      for (double& v : b) v = number(name, text());
      // The order is XMIN YMIN XMAX YMAX, so index 2 is compared with 0 and 3 with 1. Equal limits
      // are accepted: the bounds may have no width or height.
      if (!(b[2] >= b[0] && b[3] >= b[1]))
        throw UsageError("--bounds takes XMIN YMIN XMAX YMAX with XMIN <= XMAX and YMIN <= YMAX");
      o.bounds = b;
    } else if (name == "--cell") {
      // DX, and DY when the next word is a number too.
      std::array<double, 2> c{};
      c[0] = number(name, text());
      // Cells are square unless a second size follows. "--cell 50 POINTS" gives 50 by 50 and
      // "--cell 50 25" gives 50 by 25.
      c[1] = c[0];
      // peek looks at the next word without taking it, so a word that is no number stays for the
      // scanner as an operand or option. An operand whose whole name reads as a number would be
      // taken as DY if it came right here.
      if (const std::string* next = scan.peek(); next && number_or_none(*next))
        c[1] = number(name, text());
      if (!(c[0] > 0 && c[1] > 0)) throw UsageError("--cell sizes must be positive");
      o.cell = c;
    } else if (name == "--variogram") o.variogram = variogram_record(text());
    else if (name == "--variogram-from") o.variogram_from = text();
    else if (name == "--drift") o.drift = whole(name, text(), 0, kMaxDrift);
    else if (name == "--nclose") o.nclose = whole(name, text(), 1, kNcloseCap);
    else if (name == "--radius") {
      const std::string t = text();
      const double r = number(name, t);
      if (!(r > 0 && r <= 3.4028234663852886e38))
        throw UsageError("--radius must be a positive float, not '" + t + "'");
      // A positive double can still round to zero as a float: 1e-46 passes the test above but is
      // less than half the smallest float, so it is refused here. The radius itself is kept as a
      // double.
      if (static_cast<float>(r) == 0)
        throw UsageError("--radius " + t + " is 0 as a float (the smallest is about 1.4e-45)");
      o.radius = r;
    } else if (name == "--origin") {
      // The first word decides how many are read: "auto" stands alone, anything else is X and a
      // second word is taken as Y.
      const std::string x = text();
      if (x == "auto") {
        o.origin_auto = true;
      } else {
        const double ox = number(name, x);
        o.origin = companion::Origin{ox, number(name, text())};
      }
    } else {
      scan.unrecognized();
    }
  }
  // Asking for help or the version wins over missing operands and clashing options, which are not
  // looked at. A malformed value met in the loop above has already thrown.
  if (o.help || o.version) return o;
  const std::vector<std::string>& operands = scan.operands();
  // Checking a deck needs no points or output, so it returns before those are demanded. Other
  // options given beside it are not refused here.
  if (!o.check.empty()) {
    if (!operands.empty())
      throw UsageError("--check takes the deck alone, not " +
                       companion::always_quoted_name(operands[0]));
    return o;
  }
  if (operands.size() < 2) throw UsageError("expected POINTS OUTPUT");
  if (operands.size() > 2)
    throw UsageError("extra operand " + companion::always_quoted_name(operands[2]));
  o.points = operands[0];
  o.output = operands[1];
  const int drift = o.drift.value_or(0);
  // For drift order 2 this is 2 * 2 + 2 = 6, so --nclose must be at least 7; for order 0 it must
  // be at least 3. An unset drift counts as 0 in this test.
  const int nmin = drift * drift + 2;
  if (o.nclose && *o.nclose <= nmin)
    throw UsageError("--nclose must be above " + std::to_string(nmin) + " for drift order " +
                     std::to_string(drift) + " (an estimate needs more than drift^2 + 2 data)");
  if (o.cross_validation && (!o.like.empty() || o.bounds || o.cell))
    throw UsageError("--cv takes no grid (--like, --bounds, --cell)");
  if (!o.like.empty() && (o.bounds || o.cell))
    throw UsageError("--like and --bounds/--cell are two ways to give the grid: choose one");
  // Cross-validation estimates at the data and needs no grid. Any other deck needs one complete
  // description of it, so --bounds without --cell, or the reverse, ends here too.
  if (!o.cross_validation && o.like.empty() && !(o.bounds && o.cell))
    throw UsageError(
        "a grid deck needs --like RASTER, or --bounds XMIN YMIN XMAX YMAX with "
        "--cell SIZE (or --cv for cross-validation)");
  if (o.bounds.has_value() != o.cell.has_value())
    throw UsageError("--bounds and --cell go together");
  if (o.variogram && !o.variogram_from.empty())
    throw UsageError("--variogram and --variogram-from: choose one");
  // The two forms of --origin fill different members, so one of each would otherwise leave it open
  // which should hold.
  if (o.origin_auto && o.origin) throw UsageError("--origin given twice");
  if ((!o.x_column.empty()) != (!o.y_column.empty())) throw UsageError("--x and --y go together");
  return o;
}

// The limits in this text (0 to 3, at most 30) are written out by hand, so a change of kMaxDrift
// or kNcloseCap has to be repeated here.
std::string help_text() {
  return std::string("Usage: ") + kProgramName + " [OPTION]... POINTS OUTPUT\n" +
         "  or:  " + kProgramName +
         " --check DECK\n"
         "Write a driftkrig deck from point samples in any vector format GDAL reads\n"
         "(GeoPackage, shapefile, GeoJSON, FlatGeobuf, CSV, ...), or explain a deck.\n"
         "\n"
         "Points:\n"
         "  --layer NAME       the layer, where the source has several\n"
         "  --where EXPR       an OGR attribute filter\n"
         "  --x COL --y COL    a CSV's coordinate columns (default: a geometry column,\n"
         "                     else columns named x/y, easting/northing, lon/lat)\n"
         "  --value FIELD      the measured field (default: the one numeric field)\n"
         "  --t_srs CRS        reproject the points (and the grid is in this CRS)\n"
         "\n"
         "Run:\n"
         "  --cv               a cross-validation deck (default: a grid deck)\n"
         "  --like RASTER      the grid of a north-up raster: its nodes are the\n"
         "                     raster's cell centres\n"
         "  --bounds XMIN YMIN XMAX YMAX --cell DX [DY]\n"
         "                     cells covering the bounds from their lower-left corner\n"
         "  --variogram \"NUGGET SILL RANGE ANGLE RATIO\"\n"
         "  --variogram-from FILE  the record driftkrig-variogram --record prints\n"
         "                     (default: driftkrig-variogram's model choice: the drift\n"
         "                     order, model and search that cross-validate best)\n"
         "  --drift N          drift order ISTAT, 0 to 3 (default: chosen with the\n"
         "                     model; 0 with a model given)\n"
         "  --nclose N         data per estimate, at most 30 (default: chosen with the\n"
         "                     model, 16 plus 2 per drift term beyond the constant)\n"
         "  --radius R         search radius in the anisotropic distance (default:\n"
         "                     driftkrig-variogram's suggested search for the model)\n"
         "  --origin X Y       write coordinates relative to (X, Y); driftkrig-export\n"
         "                     reads it back from the deck and exports the original ones\n"
         "  --origin auto      the points' lower-left corner, rounded down to whole units\n"
         "\n"
         "Output:\n"
         "  --force            replace an existing OUTPUT\n"
         "  --check DECK       read DECK as driftkrig does and say what each read took,\n"
         "                     where, and what went wrong; never changes DECK\n"
         "  --help             display this help and exit\n"
         "  --version          output version information and exit\n"
         "\n"
         "Exit status: 0 on success (for --check: driftkrig reads the deck), 1 on\n"
         "failure, 2 on a usage error.\n";
}

}  // namespace dk::deckgen
