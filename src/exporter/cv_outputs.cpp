/*
 * Joins a cross-validation report to its deck and writes the result as CSV or as a picture. Both
 * walk the data from 1 to NDATA while an iterator follows the report's lines, so those must be in
 * ascending LOC order; a datum that is not the iterator's next one counts as not estimated. The
 * picture also shows statistics over the estimated data.
 */
#include "exporter/cv_outputs.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/number_text.h"
#include "companion/paths.h"
#include "exporter/cv_statistics.h"
#include "plot/cv_plots.h"
#include "report/fields.h"

namespace dk::exporter {
namespace {

// A statistic as the report prints it: [-].dddE+dd.
std::string report_form(double v) {
  // False for NaN and for values beyond float's range, which must not reach the cast; snprintf
  // prints those, 4e38 as 4.00E+38.
  if (std::fabs(v) <= FLT_MAX) {
    char buf[10];
    const char* end = put_E(buf, static_cast<float>(v), 10, 3);
    // The leading blanks go so that the text can be compared with CvStatistic::value, which has
    // none either.
    const char* p = buf;
    while (p < end && *p == ' ') ++p;
    return std::string(p, end);
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2E", v);
  return buf;
}

std::string data_count(std::size_t n) { return std::to_string(n) + (n == 1 ? " datum" : " data"); }

}  // namespace

void write_cv_csv(const companion::DeckContents& deck, const CvReport& report,
                  companion::OutputFile& out) {
  std::string text = "loc,x,y,value,estimate,error,jackknife,variance\n";
  auto line = report.lines.begin();
  for (std::int32_t loc = 1; loc <= deck.data.NDATA; ++loc) {
    text += std::to_string(loc);
    // In the original coordinates of a deck written relative to an origin.
    for (double v : {deck.origin.x + deck.data.x(loc), deck.origin.y + deck.data.y(loc)}) {
      text += ',';
      // With no origin v is the deck's own float, and the cast gives its short text: 0.1 instead
      // of 0.10000000149011612. With an origin the sum is printed as a double, to keep digits a
      // float would lose.
      if (deck.origin.x == 0 && deck.origin.y == 0) append_shortest(text, static_cast<float>(v));
      else append_shortest(text, v);
    }
    text += ',';
    append_shortest(text, deck.data.value(loc));
    if (line != report.lines.end() && line->loc == loc) {
      for (double v : {line->estimate, line->error, line->jackknife, line->variance}) {
        text += ',';
        append_shortest(text, v);
      }
      ++line;
    } else {
      // Four commas make four empty fields, so the line keeps its eight columns.
      text += ",,,,";  // not estimated
    }
    text += '\n';
  }
  out.write(text);
  out.finish();
}

plot::CvPicture cv_picture(const companion::DeckContents& deck, const CvReport& report) {
  plot::CvPicture picture;
  picture.title = companion::file_name(deck.path);
  // A negative NDATA would become a huge count in the conversion.
  const std::size_t all = static_cast<std::size_t>(std::max(deck.data.NDATA, 0));
  const std::size_t estimated = report.lines.size();
  auto line = report.lines.begin();
  for (std::int32_t loc = 1; loc <= deck.data.NDATA; ++loc) {
    if (line != report.lines.end() && line->loc == loc) {
      picture.points.push_back({deck.origin.x + deck.data.x(loc), deck.origin.y + deck.data.y(loc),
                                deck.data.value(loc), line->estimate, line->error, line->variance});
      ++line;
    } else {
      picture.not_estimated.emplace_back(deck.origin.x + deck.data.x(loc),
                                         deck.origin.y + deck.data.y(loc));
    }
  }
  // Cannot wrap for a report from read_cv_report, which accepts only ascending LOCs within 1 to
  // NDATA.
  const std::size_t missing = all - estimated;
  picture.subtitle = estimated == all
                         ? "all " + data_count(all) + " estimated"
                         : std::to_string(estimated) + " of " + data_count(all) + " estimated (" +
                               std::to_string(missing) + " not: too few neighbours in the search)";

  const auto over = statistics_over_estimated(report, deck.data.NDATA);
  // With every datum estimated the report's figures already cover the right data, and with none
  // there is nothing to recompute; either way they are shown alone.
  if (estimated == all || !over) {
    picture.summary_caption =
        estimated == all ? "Statistics over all " + data_count(all) + ", every one estimated"
                         : "No datum estimated: the report's statistics count all " +
                               data_count(all) + " as errors of zero";
    for (const CvStatistic& s : report.summary) picture.summary.push_back({s.label, s.value, ""});
    return picture;
  }
  picture.summary_caption = "Statistics over the " + std::to_string(estimated) +
                            " estimated data; in brackets the report's, which count the " +
                            data_count(missing) + " not estimated as errors of zero";
  for (std::size_t k = 0; k < report.summary.size(); ++k) {
    const CvStatistic& s = report.summary[k];
    const std::string value =
        std::isnan((*over)[k]) ? "undefined (one datum)" : report_form((*over)[k]);
    // Compares printed texts, so the bracket appears only where the three digits differ. With 5 of
    // 10 data estimated, a reported mean of .100E+00 shows as .200E+00 (.100E+00).
    picture.summary.push_back({s.label, value, value == s.value ? "" : "(" + s.value + ")"});
  }
  return picture;
}

void write_cv_png(const companion::DeckContents& deck, const CvReport& report,
                  companion::OutputFile& out) {
  // The picture is rendered in full before out receives any of it.
  out.write(plot::render_cv_png(cv_picture(deck, report)));
  out.finish();
}

}  // namespace dk::exporter
