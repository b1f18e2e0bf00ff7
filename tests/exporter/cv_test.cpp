// Cross-validation reports to CSV and PNG, and the reports refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "companion/deck_input.h"
#include "deck/free_format.h"
#include "exporter/cv_outputs.h"
#include "exporter/export_runs.h"
#include "plot/png_image.h"
#include "report/fields.h"

namespace dk::exporter::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (std::size_t next; (next = text.find(end, pos)) != std::string::npos; pos = next + end.size())
    lines.push_back(text.substr(pos, next - pos));
  lines.push_back(text.substr(pos));
  return lines;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> parts;
  std::istringstream in(line);
  for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
  return parts;
}

std::string e10(double v) {
  char buf[10];
  put_E(buf, static_cast<float>(v), 10, 3);
  return std::string(buf, 10);
}

// One CSV line per datum of the deck: its own floats, then numbers that give
// back the report's three digits of its table line, or nothing for a datum
// not estimated (datum 11): the CSV shows how many of all were estimated.
TEST(CvCsv, OneLinePerDatumWithTheDecksValuesAndTheReportsNumbers) {
  Scratch s;
  run_driftkrig(s, cv_deck());
  const auto r = run_export(s, {"deck.dat", "report.txt", "cv.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const companion::DeckContents deck = companion::load_deck(s / "deck.dat");
  ASSERT_EQ(deck.data.NDATA, 31);
  // The report's table lines, by LOC.
  std::map<int, std::string> table;
  for (const std::string& l : lines_of(test::read_file(s / "report.txt"), "\r\n"))
    if (l.size() == 74 && l[0] == ' ') table[std::stoi(l.substr(0, 4))] = l;
  ASSERT_EQ(table.size(), 30u);
  ASSERT_EQ(table.count(11), 0u);

  const std::vector<std::string> csv = lines_of(test::read_file(s / "cv.csv"), "\n");
  ASSERT_EQ(csv.size(), 33u);  // header, 31 lines, nothing after the last line end
  EXPECT_EQ(csv[0], "loc,x,y,value,estimate,error,jackknife,variance");
  EXPECT_EQ(csv.back(), "");
  EXPECT_EQ(csv[11], "11,200,200,5.5,,,,");
  for (int loc = 1; loc <= 31; ++loc) {
    const std::string& l = csv[static_cast<std::size_t>(loc)];
    std::vector<std::string> f = split(l);
    f.resize(8);  // getline drops the empty fields at the end
    EXPECT_EQ(std::stoi(f[0]), loc);
    EXPECT_TRUE(same_float(parse_real(f[1], "csv"), deck.data.x(loc))) << l;
    EXPECT_TRUE(same_float(parse_real(f[2], "csv"), deck.data.y(loc))) << l;
    EXPECT_TRUE(same_float(parse_real(f[3], "csv"), deck.data.value(loc))) << l;
    const auto line = table.find(loc);
    if (line == table.end()) {
      for (int k = 4; k < 8; ++k) EXPECT_EQ(f[k], "") << l;
      continue;
    }
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(e10(std::stod(f[4 + k])), line->second.substr(34 + 10 * k, 10)) << l;
  }
}

// The report prints LOC above 9999 as ****: each such line goes to the
// next datum whose numbers it shows, past one that is not estimated.
TEST(CvCsv, LocAboveTheFieldsFourDigitsComesFromTheDeck) {
  std::string deck = "1\n0.1 3.0 60.0 0.0 1.0\n8 15.0\n0\n";
  char line[64];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(line, sizeof line, "%g %d %d\n", 10 + 0.001 * i, 10 * (i / 100), 10 * (i % 100));
    deck += line;
  }
  deck += "7.5 5000 5000\n8.5 5 5\n9.5 5 15\n";  // data 10001 (alone), 10002, 10003
  Scratch s;
  run_driftkrig(s, deck);
  const auto r = run_export(s, {"deck.dat", "report.txt", "cv.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> csv = lines_of(test::read_file(s / "cv.csv"), "\n");
  ASSERT_EQ(csv.size(), 10005u);  // header, 10003 lines, the empty end
  EXPECT_EQ(csv[10000].substr(0, 14), "10000,990,990,");
  EXPECT_EQ(csv[10001], "10001,5000,5000,7.5,,,,");
  EXPECT_EQ(csv[10002].substr(0, 14), "10002,5,5,8.5,");
  EXPECT_NE(csv[10002].substr(14, 1), ",");
  EXPECT_EQ(csv[10003].substr(0, 15), "10003,15,5,9.5,");
  EXPECT_NE(csv[10003].substr(15, 1), ",");
}

TEST(CvPng, DrawsThePicture) {
  Scratch s;
  run_driftkrig(s, cv_deck());
  const auto r = run_export(s, {"deck.dat", "report.txt", "cv.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const plot::testing::PngImage png(test::read_file(s / "cv.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_GT(png.width(), 600);
  EXPECT_GT(png.height(), 300);
}

// The picture's statistics: the worked example of the report's rule. Data
// 1 to 3 are estimated with errors 1, -1 and 2, datum 4 is not; the report
// counts it as an error of 0 (mean error .5, variance of the errors 5/3).
// Over the three estimated data the mean error is 2/3, and each figure that
// differs is shown beside the report's; the jackknife variance is the same.
TEST(CvPng, StatisticsOverTheEstimatedDataBesideTheReports) {
  companion::DeckContents deck;
  deck.path = "dir/four.dat";
  deck.data.NDATA = 4;
  deck.data.X = {1, 2, 3, 4};
  deck.data.Y = {5, 6, 7, 8};
  deck.data.VALUE = {10, 11, 12, 13};
  CvReport report;
  report.lines = {{1, 9, 1, 1, 1}, {2, 12, -1, 1, 1}, {3, 10, 2, 4, 1}};
  const std::vector<std::pair<const char*, double>> printed = {
      {".500E+00", 0.5},  {".150E+01", 1.5}, {".750E+00", 0.75},
      {".167E+01", 1.67}, {".150E+01", 1.5}, {".300E+01", 3.0}};
  const char* labels[] = {"AVERAGE ERROR",    "AVERAGE SQUARE ERROR", "AVERAGE KRIGING VAR.",
                          "VARIANCE OF ERR.", "JACK KNIFE MEAN",      "JACK KNIFE VARIANCE"};
  for (std::size_t k = 0; k < printed.size(); ++k)
    report.summary.push_back({labels[k], printed[k].first, printed[k].second});

  struct Shown {
    std::string value, aside;
  };
  const Shown over_three[] = {{".667E+00", "(.500E+00)"}, {".200E+01", "(.150E+01)"},
                              {".100E+01", "(.750E+00)"}, {".233E+01", "(.167E+01)"},
                              {".200E+01", "(.150E+01)"}, {".300E+01", ""}};
  const plot::CvPicture picture = cv_picture(deck, report);
  EXPECT_EQ(picture.title, "four.dat");
  EXPECT_EQ(picture.subtitle, "3 of 4 data estimated (1 not: too few neighbours in the search)");
  EXPECT_EQ(picture.summary_caption,
            "Statistics over the 3 estimated data; in brackets the report's, which count the "
            "1 datum not estimated as errors of zero");
  ASSERT_EQ(picture.points.size(), 3u);
  ASSERT_EQ(picture.not_estimated.size(), 1u);
  EXPECT_EQ(picture.not_estimated[0], (std::pair<double, double>{4, 8}));
  ASSERT_EQ(picture.summary.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(picture.summary[k].label, labels[k]);
    EXPECT_EQ(picture.summary[k].value, over_three[k].value) << labels[k];
    EXPECT_EQ(picture.summary[k].aside, over_three[k].aside) << labels[k];
  }

  // Every datum estimated: the report's figures are those of the estimated
  // data, shown once.
  report.lines.push_back({4, 13, 0, 0, 0});
  const plot::CvPicture all = cv_picture(deck, report);
  EXPECT_EQ(all.subtitle, "all 4 data estimated");
  EXPECT_EQ(all.summary_caption, "Statistics over all 4 data, every one estimated");
  EXPECT_TRUE(all.not_estimated.empty());
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(all.summary[k].value, printed[k].first);
    EXPECT_EQ(all.summary[k].aside, "");
  }

  // One datum estimated: no variance over it; none: the report's zeros.
  report.lines = {{2, 12, -1, 1, 1}};
  report.summary[0] = {labels[0], "-.250E+00", -0.25};
  const plot::CvPicture one = cv_picture(deck, report);
  EXPECT_EQ(one.summary[0].value, "-.100E+01");
  EXPECT_EQ(one.summary[3].value, "undefined (one datum)");
  report.lines.clear();
  const plot::CvPicture none = cv_picture(deck, report);
  EXPECT_EQ(none.subtitle, "0 of 4 data estimated (4 not: too few neighbours in the search)");
  EXPECT_EQ(none.summary_caption,
            "No datum estimated: the report's statistics count all 4 data as errors of zero");
  EXPECT_EQ(none.not_estimated.size(), 4u);
  EXPECT_EQ(none.summary[0].value, report.summary[0].value);
  EXPECT_EQ(none.summary[0].aside, "");
}

struct Case {
  std::string name;
  std::string deck;    // file name in the scratch directory
  std::string report;  // file name in the scratch directory
  std::string message;
};

TEST(CvErrors, ReportsThatAreNotThisDecksFinishedRun) {
  Scratch s;
  run_driftkrig(s, cv_deck());
  const std::string good = test::read_file(s / "report.txt");
  const std::vector<std::string> lines = lines_of(good, "\r\n");
  // Where things are: the first table line and the first summary line.
  std::size_t table = 0, summary = 0, datum11 = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!datum11 && lines[i].find(".5500E+01      .2000E+03      .2000E+03") != std::string::npos)
      datum11 = i;
    if (!table && lines[i].size() == 74 && lines[i].substr(0, 4) == "   1") table = i;
    if (!summary && lines[i].find("AVERAGE        ERROR") != std::string::npos) summary = i;
  }
  ASSERT_GT(datum11, 0u);
  ASSERT_GT(table, datum11);
  ASSERT_GT(summary, table);
  auto joined = [&](const std::vector<std::string>& ls) {
    std::string t;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      if (i > 0) t += "\r\n";
      t += ls[i];
    }
    return t;
  };
  std::vector<std::string> edited = lines;
  edited[table][40] = 'x';
  test::write_file(s / "letter.txt", joined(edited));
  edited = lines;
  std::swap(edited[table], edited[table + 1]);
  test::write_file(s / "order.txt", joined(edited));
  test::write_file(s / "cut.txt", joined({lines.begin(), lines.begin() + summary + 2}) + "   ");
  test::write_file(s / "empty.txt", "");
  // The same data with one value changed: its echo line differs.
  std::string other = cv_deck();
  other[other.find("5.5 200.0 200.0")] = '6';
  test::write_file(s / "other.dat", other);
  // A grid run of the same parameters and data: the same echo, then the
  // grid's heading.
  std::string grid = cv_deck();
  grid[0] = '2';
  grid.insert(grid.find("\n0\n") + 3, "4 5 40.0 50.0 10.0 10.0\n");
  {
    Scratch g;
    run_driftkrig(g, grid);
    test::write_file(s / "grid.txt", test::read_file(g / "report.txt"));
  }
  // A run with one datum fails before its summary.
  {
    Scratch f;
    run_driftkrig(f, "1\n0.1 3.0 60.0 0.0 1.0\n8 12.0\n0\n5.0 5.0 5.0\n", true);
    test::write_file(s / "one.dat", test::read_file(f / "deck.dat"));
    test::write_file(s / "failed.txt", test::read_file(f / "report.txt"));
  }
  auto at = [](std::size_t line) { return std::to_string(line + 1); };
  const std::vector<Case> cases = {
      {"another deck's report", "other.dat", "report.txt",
       "report.txt:" + at(datum11) +
           ": not the echo of this deck: the report of another deck or run"},
      {"a grid run's report", "deck.dat", "grid.txt",
       "grid.txt:" + at(table - 5) +
           ": not a cross-validation table header: not the report of this deck's run"},
      {"GRID.OUT for a report", "deck.dat", "deck.dat",
       "deck.dat:1: not the echo of this deck: the report of another deck or run"},
      {"a failed run", "one.dat", "failed.txt",
       "failed.txt: no cross-validation summary: the run failed (see its standard error)"},
      {"malformed number", "deck.dat", "letter.txt",
       "letter.txt:" + at(table) + ": malformed number in the table line of datum 1"},
      {"out of order", "deck.dat", "order.txt",
       "order.txt:" + at(table + 1) + ": datum 1 after datum 2: not in the order a run writes"},
      {"cut in the summary", "deck.dat", "cut.txt",
       "cut.txt:" + at(summary + 1) + ": the summary is cut short"},
      {"empty", "deck.dat", "empty.txt", "empty.txt: empty: not the saved report of a run"},
  };
  const std::vector<std::string> before = files_in(s);
  for (const Case& c : cases) {
    const auto r = run_export(s, {c.deck, c.report, "cv.csv"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "driftkrig-export: " + c.message + "\n") << c.name;
    EXPECT_EQ(files_in(s), before) << c.name;
  }
}

}  // namespace
}  // namespace dk::exporter::testing
