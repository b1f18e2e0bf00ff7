/*
 * Runs one export from a parsed command line: load the deck, choose the format, check the results
 * file, then let the deck's IOPT pick the grid or the cross-validation path. Each path adds its
 * output to the shared OutputSet and hands it to one writer. The set is committed only after that
 * writer has returned, so an exception on the way skips the commit.
 */
#include "export/export_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/failure.h"
#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/output_set.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "export/cv_outputs.h"
#include "export/cv_report.h"
#include "export/formats.h"
#include "export/grid_csv.h"
#include "export/grid_picture.h"
#include "export/grid_raster.h"

namespace dk::exporter {
namespace {

// Opens the file only to learn whether it can be opened, so that a missing results file is
// reported with the system's reason before an output is added.
void check_readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw tool::ToolFailure(tool::quoted_name(path) + ": " + std::strerror(errno));
  ::close(fd);
}

void export_grid(const tool::DeckContents& deck, const CommandLine& cl,
                 const OutputFormat& format, tool::OutputSet& outputs) {
  switch (format.kind) {
    case OutputKind::raster: {
      // GDAL names a format's side files (.prj, .hdr, .aux.xml) after the
      // output's extension, which the temporary file keeps.
      if (tool::extension(cl.output).empty())
        throw tool::ToolFailure(tool::quoted_name(cl.output) + ": a raster's name needs an extension");
      RasterRequest request{format.driver, cl.crs, cl.creation_options, cl.bands};
      // Comes before outputs.add, so a request refused here ends the export with no output added.
      check_raster_request(request);
      write_grid_raster(deck, cl.results, outputs.add(cl.output, cl.force), request);
      break;
    }
    case OutputKind::csv:
      write_grid_csv(deck, cl.results, outputs.add(cl.output, cl.force));
      break;
    case OutputKind::png:
      write_grid_png(deck, cl.results, outputs.add(cl.output, cl.force));
      break;
  }
}

void export_cross_validation(const tool::DeckContents& deck, const CommandLine& cl,
                             const OutputFormat& format, tool::OutputSet& outputs) {
  if (format.kind == OutputKind::raster)
    throw tool::ToolFailure(tool::quoted_name(cl.deck) +
                            ": a cross-validation deck's results go to CSV or PNG, not to a raster");
  // The report is read in full before the output is added, so one that cannot be read fails first.
  const CvReport report = read_cv_report(cl.results, deck);
  tool::OutputFile& out = outputs.add(cl.output, cl.force);
  // Raster was refused above, which leaves PNG for the else.
  if (format.kind == OutputKind::csv) write_cv_csv(deck, report, out);
  else write_cv_png(deck, report, out);
}

}  // namespace

int run_export(const CommandLine& cl) {
  if (cl.help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (cl.version) {
    std::fputs(tool::version_text("driftkrig-export").c_str(), stdout);
    return 0;
  }
  const tool::DeckContents deck = tool::load_deck(cl.deck);
  const OutputFormat format = choose_format(cl.output, cl.format);
  // Tests band_given, not bands, so that -b is refused for CSV and PNG whichever band it names.
  // This can only be judged once the format is known, which may come from the output's extension.
  if (format.kind != OutputKind::raster &&
      (!cl.crs.empty() || !cl.creation_options.empty() || cl.band_given))
    throw tool::UsageError("--crs, -co and -b are for raster formats only");
  check_readable(cl.results);
  // A run's files are never replaced, not even with --force; nor are they
  // by a side file of the output.
  tool::OutputSet outputs({cl.deck, cl.results},
                          "is the run's deck or results, which stay as they are");
  try {
    if (deck.IOPT == tool::kGridEstimation) {
      export_grid(deck, cl, format, outputs);
    } else if (deck.IOPT == tool::kCrossValidation) {
      export_cross_validation(deck, cl, format, outputs);
    } else {
      throw tool::ToolFailure(tool::quoted_name(cl.deck) + ": neither a cross-validation deck (1) nor a grid deck (2): IOPT is " +
                              std::to_string(deck.IOPT));
    }
  } catch (const RunFailure&) {
    // Only the node coordinates are computed here, as a run would.
    throw tool::ToolFailure(tool::quoted_name(cl.deck) +
                            ": the grid's node coordinates overflow the float range");
  }
  // Reached only when no writer threw; a failure above leaves through the exception instead.
  outputs.commit();
  return 0;
}

}  // namespace dk::exporter
