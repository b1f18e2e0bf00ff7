// A cross-validation run's results as CSV and as a picture.
#pragma once

#include <string>

#include "companion/deck_input.h"
#include "companion/output_file.h"
#include "export/cv_report.h"

namespace dk::exporter {

// "loc,x,y,value,estimate,error,jackknife,variance", one line per table
// line: LOC, x, y and value from the deck (shortest texts that read back to
// its floats), the rest the report's three digits.
void write_cv_csv(const tool::DeckContents& deck, const CvReport& report, tool::OutputFile& out);

// Estimate against value, standardized errors and the map of errors, with
// the six statistics as printed.
void write_cv_png(const tool::DeckContents& deck, const CvReport& report, tool::OutputFile& out);

}  // namespace dk::exporter
