/*
 * Writes a cross-validation report as CSV text or as a picture. Both writers walk the report's
 * lines and use each line's loc to fetch x, y and value from the deck, then write the whole result
 * at once and finish the output.
 */
#include "export/cv_outputs.h"

#include <charconv>

#include "companion/paths.h"
#include "plot/cv_plots.h"

namespace dk::exporter {
namespace {

template <class T>
void append_shortest(std::string& out, T v) {
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so 32
  // always suffice.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

void write_cv_csv(const tool::DeckContents& deck, const CvReport& report, tool::OutputFile& out) {
  std::string text = "loc,x,y,value,estimate,error,jackknife,variance\n";
  for (const CvTableLine& t : report.lines) {
    text += std::to_string(t.loc);
    // Kept as float: 0.1f prints as 0.1, but widened to double it would print as
    // 0.10000000149011612.
    for (float v : {deck.data.x(t.loc), deck.data.y(t.loc), deck.data.value(t.loc)}) {
      text += ',';
      append_shortest(text, v);
    }
    for (double v : {t.estimate, t.error, t.jackknife, t.variance}) {
      text += ',';
      append_shortest(text, v);
    }
    text += '\n';
  }
  out.write(text);
  out.finish();
}

void write_cv_png(const tool::DeckContents& deck, const CvReport& report, tool::OutputFile& out) {
  plot::CvPicture picture;
  picture.title = tool::file_name(deck.path);
  for (const CvTableLine& t : report.lines)
    picture.points.push_back({deck.data.x(t.loc), deck.data.y(t.loc), deck.data.value(t.loc),
                              t.estimate, t.error, t.variance});
  for (const CvStatistic& s : report.summary) picture.summary.emplace_back(s.label, s.value);
  out.write(plot::render_cv_png(picture));
  out.finish();
}

}  // namespace dk::exporter
