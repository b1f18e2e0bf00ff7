// A cross-validation run's results as CSV and as a picture.
#pragma once

#include <string>

#include "companion/deck_input.h"
#include "companion/output_file.h"
#include "exporter/cv_report.h"
#include "plot/cv_plots.h"

namespace dk::exporter {

// "loc,x,y,value,estimate,error,jackknife,variance", one line per datum of
// the deck: LOC, x, y and value from the deck (shortest texts that read
// back to its floats), then the report's three digits of its table line,
// or four empty fields for a datum not estimated.
void write_cv_csv(const companion::DeckContents& deck, const CvReport& report,
                  companion::OutputFile& out);

// Estimate against value, standardized errors and the map of errors (the
// data not estimated marked), how many of the data were estimated, and the
// six statistics over the estimated data beside the report's where they
// differ.
plot::CvPicture cv_picture(const companion::DeckContents& deck, const CvReport& report);
void write_cv_png(const companion::DeckContents& deck, const CvReport& report,
                  companion::OutputFile& out);

}  // namespace dk::exporter
