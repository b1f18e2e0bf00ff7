/*
 * Turns the argument words into a CommandLine in one pass from left to right, and holds the help
 * text that describes them. Options and positional words may be mixed; the positional ones are
 * collected and checked only after the loop. Each mistake is thrown as a UsageError at the first
 * word found wrong. A repeated option keeps its last value, except -co, whose values add up in
 * order.
 */
#include "export/command_line.h"

#include "companion/cli.h"

namespace dk::exporter {

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  std::vector<std::string> positional;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty word are shorter than two characters, so they count as positional,
    // as does every word after "--".
    if (options_end || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    // The option's value: after '=' in a long option, else the next word.
    std::string name = a, value;
    bool inline_value = false;
    // Only a word with two dashes is split, at its first '=': "--crs=EPSG:28992" gives the name
    // "--crs" and the value "EPSG:28992", while "-b=1" stays whole and ends as an unknown option.
    if (a.rfind("--", 0) == 0) {
      const auto eq = a.find('=');
      if (eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inline_value = true;
      }
    }
    // Taking the next word advances the loop's own index, so that word is not parsed again, and it
    // is taken even if it starts with '-'. "--crs=" yields an empty value without touching the
    // next word.
    auto take_value = [&]() -> std::string {
      if (inline_value) return value;
      if (i + 1 >= args.size()) throw tool::UsageError("option '" + name + "' needs a value");
      return args[++i];
    };
    auto no_value = [&] {
      if (inline_value) throw tool::UsageError("option '" + name + "' takes no value");
    };
    if (name == "--help") {
      no_value();
      cl.help = true;
    } else if (name == "--version") {
      no_value();
      cl.version = true;
    } else if (name == "-f" || name == "--force") {
      no_value();
      cl.force = true;
    } else if (name == "-of" || name == "--format") {
      cl.format = take_value();
      if (cl.format.empty()) throw tool::UsageError("option '" + name + "' needs a format name");
    } else if (name == "--crs") {
      cl.crs = take_value();
      if (cl.crs.empty()) throw tool::UsageError("option '--crs' needs a coordinate system");
    } else if (name == "-co") {
      const std::string co = take_value();
      // The name before '=' must not be empty, but the value may be: "A=" passes, "A" and "=B"
      // fail. co[0] is read only once an '=' was found, so co has a character there.
      if (co.find('=') == std::string::npos || co[0] == '=')
        throw tool::UsageError("option '-co' takes NAME=VALUE, not '" + co + "'");
      cl.creation_options.push_back(co);
    } else if (name == "-b") {
      const std::string b = take_value();
      if (b == "1") cl.bands = Bands::estimate;
      else if (b == "2") cl.bands = Bands::variance;
      else throw tool::UsageError("option '-b' takes 1 (estimate) or 2 (kriging variance)");
      cl.band_given = true;
    } else {
      throw tool::UsageError("unknown option '" + a + "'");
    }
  }
  // Checked after the loop, so a bad option beside --help still throws, while missing positional
  // words do not.
  if (cl.help || cl.version) return cl;
  if (positional.size() < 3) throw tool::UsageError("expected DECK RESULTS OUTPUT");
  if (positional.size() > 3) throw tool::UsageError("too many arguments: '" + positional[3] + "'");
  cl.deck = positional[0];
  cl.results = positional[1];
  cl.output = positional[2];
  return cl;
}

// Written by hand beside the parser: an option added or changed above needs its line here too.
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
