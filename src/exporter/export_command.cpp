#include "exporter/export_command.h"

#include <cstdio>
#include <vector>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/file_identity.h"
#include "companion/input_file.h"
#include "companion/output_set.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "exporter/cv_outputs.h"
#include "exporter/cv_report.h"
#include "exporter/formats.h"
#include "exporter/grid_csv.h"
#include "exporter/grid_picture.h"
#include "exporter/grid_raster.h"

namespace dk::exporter {
namespace {

// True for a raster written without a coordinate system, which the command
// says once the output is in place.
bool export_grid(const companion::DeckContents& deck, companion::InputFile& results,
                 const CommandLine& cl, const OutputFormat& format, companion::OutputSet& outputs) {
  switch (format.kind) {
    case OutputKind::raster: {
      // GDAL names a format's side files (.prj, .hdr, .aux.xml) after the
      // output's extension, which the temporary file keeps.
      if (companion::extension(cl.output).empty())
        throw companion::ToolFailure(companion::quoted_name(cl.output) +
                                     ": a raster's name needs an extension");
      // The deck's own coordinate system unless --crs names one.
      const std::string crs = cl.crs.empty() ? deck.crs : cl.crs;
      RasterRequest request{format.driver, crs, cl.creation_options, cl.bands};
      check_raster_request(request);
      write_grid_raster(deck, results, outputs.add(cl.output, cl.force), request);
      return crs.empty();
    }
    case OutputKind::csv: write_grid_csv(deck, results, outputs.add(cl.output, cl.force)); break;
    case OutputKind::png: write_grid_png(deck, results, outputs.add(cl.output, cl.force)); break;
  }
  return false;
}

void export_cross_validation(const companion::DeckContents& deck, companion::InputFile& results,
                             const CommandLine& cl, const OutputFormat& format,
                             companion::OutputSet& outputs) {
  if (format.kind == OutputKind::raster)
    throw companion::ToolFailure(
        companion::quoted_name(cl.deck) +
        ": a cross-validation deck's results go to CSV or PNG, not to a raster");
  const CvReport report = read_cv_report(results, deck);
  companion::OutputFile& out = outputs.add(cl.output, cl.force);
  if (format.kind == OutputKind::csv) write_cv_csv(deck, report, out);
  else write_cv_png(deck, report, out);
}

}  // namespace

int run_export(const CommandLine& cl) {
  if (companion::wrote_help_or_version("driftkrig-export", cl.help, cl.version, help_text))
    return 0;
  const companion::DeckContents deck = companion::load_deck(cl.deck);
  const OutputFormat format = choose_format(cl.output, cl.format);
  if (format.kind != OutputKind::raster &&
      (!cl.crs.empty() || !cl.creation_options.empty() || cl.band_given))
    throw companion::UsageError("--crs, -co and -b are for raster formats only");
  // Opened once: a FIFO or a pipe cannot be opened again to be read.
  companion::InputFile results(cl.results);
  // A run's files are never replaced, not even with --force; nor are they
  // by a side file of the output. The results are known by the descriptor
  // they are read through.
  std::vector<companion::FileIdentity> open_inputs;
  if (const auto id = companion::identity_of(results.fd())) open_inputs.push_back(*id);
  companion::OutputSet outputs({cl.deck}, "is the run's deck or results, which stay as they are",
                               open_inputs);
  bool without_crs = false;
  if (deck.IOPT == companion::kGridEstimation) {
    without_crs = export_grid(deck, results, cl, format, outputs);
  } else if (deck.IOPT == companion::kCrossValidation) {
    export_cross_validation(deck, results, cl, format, outputs);
  } else {
    throw companion::ToolFailure(
        companion::quoted_name(cl.deck) +
        ": neither a cross-validation deck (1) nor a grid deck (2): IOPT is " +
        std::to_string(deck.IOPT));
  }
  outputs.commit();
  if (without_crs)
    std::fprintf(stderr,
                 "driftkrig-export: %s: no coordinate system written: the deck names "
                 "none (--crs names one)\n",
                 companion::quoted_name(cl.output).c_str());
  return 0;
}

}  // namespace dk::exporter
