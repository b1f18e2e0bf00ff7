#include "exporter/cv_report.h"

#include <algorithm>
#include <charconv>

#include "base/sink.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "deck/echo.h"
#include "exporter/grid_number.h"
#include "exporter/text_lines.h"
#include "report/fields.h"
#include "report/layouts.h"
#include "report/report.h"

namespace dk::exporter {
namespace {

constexpr std::size_t kTableLine = 74;        // I4 and seven E10.3
constexpr std::size_t kDeckFields = 34;       // LOC, Y, X, VALUE
constexpr std::size_t kSummaryLabel = 33;     // 10 blanks and the 23-character label
constexpr std::int32_t kFirstHidden = 10000;  // the first LOC that I4 prints as ****

// An Ew.3 field as the report prints it: blanks, [-].dddE[+-]dd.
bool parse_e_field(std::string_view field, double& out) {
  const std::string_view t = trim_field(field);
  std::size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
  if (t.size() != i + 8 || t[i] != '.' || t[i + 4] != 'E' || (t[i + 5] != '+' && t[i + 5] != '-'))
    return false;
  for (std::size_t k : {i + 1, i + 2, i + 3, i + 6, i + 7})
    if (t[k] < '0' || t[k] > '9') return false;
  // [-]0.dddE[+-]dd: the digit before the point that the field leaves out.
  char text[16];
  std::size_t n = 0;
  if (i == 1) text[n++] = '-';
  text[n++] = '0';
  for (std::size_t k = i; k < t.size(); ++k) text[n++] = t[k];
  const auto r = std::from_chars(text, text + n, out);
  return r.ec == std::errc() && r.ptr == text + n;
}

std::string deck_fields(const DataSet& data, std::int32_t loc) {
  char buf[kDeckFields];
  char* p = put_I(buf, loc, 4);
  p = put_E(p, data.y(loc), 10, 3);
  p = put_E(p, data.x(loc), 10, 3);
  p = put_E(p, data.value(loc), 10, 3);
  return std::string(buf, p);
}

}  // namespace

CvReport read_cv_report(companion::InputFile& report_file, const companion::DeckContents& deck) {
  const std::string& path = report_file.path();
  const std::string text = report_file.read_rest();
  auto fail = [&](std::size_t line, const std::string& what) {
    throw companion::ToolFailure(companion::quoted_name(path) + ":" + std::to_string(line + 1) +
                                 ": " + what);
  };
  if (text.empty())
    throw companion::ToolFailure(companion::quoted_name(path) +
                                 ": empty: not the saved report of a run");

  // What the run prints for this deck before its table: the echo and the
  // table header, through the program's own layouts.
  StringSink expected;
  Report report(expected);
  echo(report, deck.data, deck.sp, deck.vg, deck.data_extent);
  const std::size_t echo_lines = split_lines(expected.text).size();
  write_cv_header(report);
  const std::vector<std::string_view> want = split_lines(expected.text);
  const std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (i >= lines.size()) fail(i, "the report ends before its table: the run failed");
    if (lines[i] == want[i]) continue;
    if (i < echo_lines - 1) fail(i, "not the echo of this deck: the report of another deck or run");
    fail(i, "not a cross-validation table header: not the report of this deck's run");
  }

  CvReport out;
  std::size_t i = want.size();
  for (; i < lines.size() && lines[i].size() == kTableLine; ++i) {
    const std::string_view line = lines[i];
    CvTableLine t;
    const std::int32_t previous = out.lines.empty() ? 0 : out.lines.back().loc;
    if (line.substr(0, 4) == "****") {
      // LOC above 9999 does not fit its four columns: the line belongs to
      // the next datum from 10000 on whose numbers it shows.
      t.loc = std::max(previous + 1, kFirstHidden);
      while (t.loc <= deck.data.NDATA &&
             line.substr(0, kDeckFields) != deck_fields(deck.data, t.loc))
        ++t.loc;
      if (t.loc > deck.data.NDATA)
        fail(i, "a line of LOC **** that shows none of the deck's data above 9999 after datum " +
                    std::to_string(previous) + ": the report of another deck");
    } else if (!parse_grid_int(line.substr(0, 4), t.loc)) {
      fail(i, "not a cross-validation table line");
    }
    if (t.loc < 1 || t.loc > deck.data.NDATA)
      fail(i, "datum " + std::to_string(t.loc) + " is not in the deck (" +
                  std::to_string(deck.data.NDATA) + " data)");
    if (t.loc <= previous)
      fail(i, "datum " + std::to_string(t.loc) + " after datum " + std::to_string(previous) +
                  ": not in the order a run writes");
    if (line.substr(0, kDeckFields) != deck_fields(deck.data, t.loc))
      fail(i, "the line of datum " + std::to_string(t.loc) +
                  " does not show the deck's datum: the report of another deck");
    if (!parse_e_field(line.substr(34, 10), t.estimate) ||
        !parse_e_field(line.substr(44, 10), t.error) ||
        !parse_e_field(line.substr(54, 10), t.jackknife) ||
        !parse_e_field(line.substr(64, 10), t.variance))
      fail(i, "malformed number in the table line of datum " + std::to_string(t.loc));
    out.lines.push_back(t);
  }

  // The summary: six "0" records, each an empty line and its statistic,
  // laid out as the program lays them out.
  StringSink summary_text;
  Report summary = Report::continuing(summary_text);
  write_cv_summary(summary, 0, 0, 0, 0, 0, 0);
  // Without the end of the line before it: an empty line and a statistic,
  // six times.
  std::vector<std::string_view> layout = split_lines(summary_text.text);
  layout.erase(layout.begin());
  const bool starts_summary =
      i + 1 < lines.size() && lines[i].empty() &&
      lines[i + 1].substr(0, kSummaryLabel) == layout[1].substr(0, kSummaryLabel);
  if (!starts_summary) {
    const bool ended = i == lines.size() || (i + 1 == lines.size() && lines[i].empty());
    if (!ended) fail(i, "not a cross-validation table line or summary");
    throw companion::ToolFailure(companion::quoted_name(path) +
                                 ": no cross-validation summary: the run failed (see its "
                                 "standard error)");
  }
  for (std::size_t k = 0; k + 1 < layout.size(); k += 2) {
    if (i + 1 >= lines.size()) fail(i, "the summary is cut short");
    const std::string_view label = layout[k + 1].substr(0, kSummaryLabel);
    const std::string_view line = lines[i + 1];
    double v = 0;
    if (!lines[i].empty() || line.size() != layout[k + 1].size() ||
        line.substr(0, kSummaryLabel) != label || !parse_e_field(line.substr(kSummaryLabel), v))
      fail(lines[i].empty() ? i + 1 : i, "not the cross-validation summary line expected");
    // The label's words; the blanks that align them in the report go.
    std::string name;
    for (char c : label.substr(0, label.find(" = "))) {
      if (c != ' ' || (!name.empty() && name.back() != ' ')) name += c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    out.summary.push_back({name, std::string(trim_field(line.substr(kSummaryLabel))), v});
    i += 2;
  }
  return out;
}

}  // namespace dk::exporter
