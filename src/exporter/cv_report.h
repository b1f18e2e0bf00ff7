// The saved standard output of a cross-validation run, checked against its
// deck: the echo and table header must be the ones the run prints for the
// deck, each table line must show the deck's datum, and the summary must be
// there (a run that failed has none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "companion/deck_input.h"
#include "companion/input_file.h"

namespace dk::exporter {

struct CvTableLine {
  std::int32_t loc = 0;
  // The report's numbers: three significant digits each.
  double estimate = 0, error = 0, jackknife = 0, variance = 0;
};

struct CvStatistic {
  std::string label;  // its words as printed ("VARIANCE OF ERR."), without " = "
  std::string value;  // as printed, without its leading blanks
  double number = 0;  // the value's three digits
};

struct CvReport {
  std::vector<CvTableLine> lines;  // in LOC order
  // The six statistics in printed order: mean error, mean squared error,
  // mean kriging variance, variance of the errors, jackknife mean and
  // jackknife variance, over all the deck's data.
  std::vector<CvStatistic> summary;
};

// Reads and checks `report`; any fault is a ToolFailure "PATH:LINE: ...".
CvReport read_cv_report(companion::InputFile& report, const companion::DeckContents& deck);

}  // namespace dk::exporter
