#include "export/export_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/output_file.h"
#include "export/cv_outputs.h"
#include "export/cv_report.h"
#include "export/formats.h"
#include "export/grid_csv.h"
#include "export/grid_picture.h"
#include "export/grid_raster.h"

namespace dk::exporter {
namespace {

void check_readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw tool::ToolFailure(path + ": " + std::strerror(errno));
  ::close(fd);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void export_grid(const tool::DeckContents& deck, const CommandLine& cl,
                 const OutputFormat& format) {
  switch (format.kind) {
    case OutputKind::raster: {
      // GDAL names a format's side files (.prj, .hdr, .aux.xml) after the
      // output's extension, which the temporary file keeps.
      const auto base = cl.output.substr(cl.output.rfind('/') + 1);
      if (base.find('.', 1) == std::string::npos)
        throw tool::ToolFailure(cl.output + ": a raster's name needs an extension");
      RasterRequest request{format.driver, cl.crs, cl.creation_options, cl.bands};
      check_raster_request(request);
      tool::OutputFile out(cl.output, cl.force);
      write_grid_raster(deck, cl.results, out, request);
      break;
    }
    case OutputKind::csv: {
      tool::OutputFile out(cl.output, cl.force);
      write_grid_csv(deck, cl.results, out);
      break;
    }
    case OutputKind::png: {
      tool::OutputFile out(cl.output, cl.force);
      write_grid_png(deck, cl.results, out);
      break;
    }
  }
}

void export_cross_validation(const tool::DeckContents& deck, const CommandLine& cl,
                             const OutputFormat& format) {
  if (format.kind == OutputKind::raster)
    throw tool::ToolFailure(cl.deck +
                            ": a cross-validation deck's results go to CSV or PNG, not to a raster");
  const CvReport report = read_cv_report(cl.results, deck);
  tool::OutputFile out(cl.output, cl.force);
  if (format.kind == OutputKind::csv) write_cv_csv(deck, report, out);
  else write_cv_png(deck, report, out);
}

}  // namespace

int run_export(const CommandLine& cl) {
  if (cl.help) {
    tool::write_stdout(help_text());
    return 0;
  }
  if (cl.version) {
    tool::write_stdout(tool::version_text("driftkrig-export"));
    return 0;
  }
  const tool::DeckContents deck = tool::load_deck(cl.deck);
  const OutputFormat format = choose_format(cl.output, cl.format);
  if (format.kind != OutputKind::raster &&
      (!cl.crs.empty() || !cl.creation_options.empty() || cl.band_given))
    throw tool::UsageError("--crs, -co and -b are for raster formats only");
  check_readable(cl.results);
  // A run's files are never replaced, not even with --force.
  if (same_file(cl.output, cl.deck) || same_file(cl.output, cl.results))
    throw tool::ToolFailure(cl.output + ": is the run's deck or results, which stay as they are");
  try {
    if (deck.IOPT == tool::kGridEstimation) {
      export_grid(deck, cl, format);
    } else if (deck.IOPT == tool::kCrossValidation) {
      export_cross_validation(deck, cl, format);
    } else {
      throw tool::ToolFailure(cl.deck + ": neither a cross-validation deck (1) nor a grid deck (2): IOPT is " +
                              std::to_string(deck.IOPT));
    }
  } catch (const RunFailure&) {
    // Only the node coordinates are computed here, as a run would.
    throw tool::ToolFailure(cl.deck + ": the grid's node coordinates overflow the float range");
  }
  return 0;
}

}  // namespace dk::exporter
