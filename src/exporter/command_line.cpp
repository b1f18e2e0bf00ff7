/*
 * Turns the arguments of driftkrig-export into a CommandLine. A loop over the scanner's options
 * fills the fields, and the operands are counted and assigned after it. Mistakes found here are
 * thrown as UsageError with the offending text; whether files exist or a format is known is not
 * examined.
 */
#include "exporter/command_line.h"

#include "companion/arguments.h"
#include "companion/cli.h"
#include "companion/quoting.h"

namespace dk::exporter {

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  companion::ArgumentScanner scan(args);
  while (scan.next_option()) {
    const std::string& name = scan.name();
    if (scan.help_or_version(cl.help, cl.version)) continue;
    if (name == "-f" || name == "--force") {
      scan.flag(cl.force);
    } else if (name == "-of" || name == "--format") {
      cl.format = scan.value(true);
      // An empty name is refused because an empty format field means that the extension decides.
      if (cl.format.empty())
        throw companion::UsageError("option '" + name + "' needs a format name");
    } else if (name == "--crs") {
      cl.crs = scan.value(true);
      if (cl.crs.empty()) throw companion::UsageError("option '--crs' needs a coordinate system");
    } else if (name == "-co") {
      const std::string co = scan.value(true);
      // The name must not be empty, the value may be: "A=1" and "A=" pass, "A" and "=1" do not.
      // co[0] is read only once an '=' was found, so co is not empty there.
      if (co.find('=') == std::string::npos || co[0] == '=')
        throw companion::UsageError("option '-co' takes NAME=VALUE, not '" + co + "'");
      cl.creation_options.push_back(co);
    } else if (name == "-b") {
      const std::string b = scan.value(true);
      // Compared as text, so "01" or "1,2" is refused.
      if (b == "1") cl.bands = Bands::estimate;
      else if (b == "2") cl.bands = Bands::variance;
      else throw companion::UsageError("option '-b' takes 1 (estimate) or 2 (kriging variance)");
      // Tells an explicit -b from the default, which bands alone would not show once it is read
      // elsewhere.
      cl.band_given = true;
    } else {
      throw companion::UsageError("unknown option '" + scan.word() + "'");
    }
  }
  // Help and version need no operands, so this returns before they are counted and leaves deck,
  // results and output empty.
  if (cl.help || cl.version) return cl;
  const std::vector<std::string>& positional = scan.operands();
  if (positional.size() < 3) throw companion::UsageError("expected DECK RESULTS OUTPUT");
  // Names the first operand too many.
  if (positional.size() > 3)
    throw companion::UsageError("too many arguments: " +
                                companion::always_quoted_name(positional[3]));
  cl.deck = positional[0];
  cl.results = positional[1];
  cl.output = positional[2];
  return cl;
}

// Nothing ties this text to the parser: an option added or changed above must be edited here too.
std::string help_text() {
  return "Usage: driftkrig-export [OPTION]... DECK RESULTS OUTPUT\n"
         "Write a finished driftkrig run's results as a raster, CSV or picture.\n"
         "\n"
         "DECK is the run's input deck. For a grid deck RESULTS is the run's GRID.OUT;\n"
         "for a cross-validation deck it is the run's saved standard output.\n"
         "The format follows OUTPUT's extension (.tif/.tiff GeoTIFF, .csv, .png, or\n"
         "any extension a GDAL raster format claims) unless -of names it.\n"
         "\n"
         "  -of NAME, --format=NAME  CSV, PNG, or a GDAL raster driver (GTiff, COG,\n"
         "                           netCDF, AAIGrid, ...)\n"
         "      --crs=CRS            raster coordinate system: EPSG:28992, PROJ or WKT\n"
         "  -co NAME=VALUE           creation option for the GDAL driver (repeatable)\n"
         "  -b 1|2                   raster of one band: 1 estimate, 2 kriging variance\n"
         "                           (default both; formats of one band: the estimate)\n"
         "  -f, --force              replace an existing OUTPUT\n"
         "      --help               show this help and exit\n"
         "      --version            show the version and exit\n"
         "\n"
         "Raster pixels hold the floats GRID.OUT reads back as; nodes without a\n"
         "record are NODATA, -3.4028234663852886e+38. Exit status: 0 done, 1 failure\n"
         "(nothing written), 2 command-line mistake. See driftkrig-export(1).\n";
}

}  // namespace dk::exporter
