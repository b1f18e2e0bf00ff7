#include "export/cv_outputs.h"

#include <charconv>

#include "plot/cv_plots.h"

namespace dk::exporter {
namespace {

template <class T>
void append_shortest(std::string& out, T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

std::string deck_title(const std::string& deck_path) {
  const auto slash = deck_path.rfind('/');
  return slash == std::string::npos ? deck_path : deck_path.substr(slash + 1);
}

void write_cv_csv(const tool::DeckContents& deck, const CvReport& report, tool::OutputFile& out) {
  std::string text = "loc,x,y,value,estimate,error,jackknife,variance\n";
  for (const CvTableLine& t : report.lines) {
    text += std::to_string(t.loc);
    // In the original coordinates of a deck written relative to an origin.
    for (double v : {deck.origin.x + deck.data.x(t.loc), deck.origin.y + deck.data.y(t.loc)}) {
      text += ',';
      if (deck.origin.x == 0 && deck.origin.y == 0) append_shortest(text, static_cast<float>(v));
      else append_shortest(text, v);
    }
    text += ',';
    append_shortest(text, deck.data.value(t.loc));
    for (double v : {t.estimate, t.error, t.jackknife, t.variance}) {
      text += ',';
      append_shortest(text, v);
    }
    text += '\n';
  }
  out.write(text);
  out.commit();
}

void write_cv_png(const tool::DeckContents& deck, const CvReport& report, tool::OutputFile& out) {
  plot::CvPicture picture;
  picture.title = deck_title(deck.path);
  for (const CvTableLine& t : report.lines)
    picture.points.push_back({deck.origin.x + deck.data.x(t.loc), deck.origin.y + deck.data.y(t.loc),
                              deck.data.value(t.loc),
                              t.estimate, t.error, t.variance});
  for (const CvStatistic& s : report.summary) picture.summary.emplace_back(s.label, s.value);
  out.write(plot::render_cv_png(picture));
  out.commit();
}

}  // namespace dk::exporter
