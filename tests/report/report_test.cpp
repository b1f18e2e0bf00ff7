// Carriage control of the printed report.
#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CarriageControl, PrefixByCharacterAndFlag) {
  const std::string page = "\r\n\f\b \r";
  struct {
    // first is the output when the report is still empty, later the output of the same record once
    // one has gone before. They differ by one leading line end, except for "1" and "+", which give
    // the same bytes both times.
    std::string rec, first, later;
  } cases[] = {
      {" AB", "AB", "\r\nAB"}, {"0AB", "\r\nAB", "\r\n\r\nAB"}, {"1AB", page + "AB", page + "AB"},
      {"+AB", "\rAB", "\rAB"}, {"XAB", "AB", "\r\nAB"},         {"9AB", "AB", "\r\nAB"},
      {"", "", "\r\n"},  // empty record: a single blank
      {" ", "", "\r\n"},       {"0", "\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    dk::StringSink sink;
    dk::Report r(sink);
    EXPECT_FALSE(r.any_record_written());
    r.record(c.rec);
    // Must turn true even for the empty record, which adds no bytes when it comes first.
    EXPECT_TRUE(r.any_record_written());
    EXPECT_EQ(sink.text, c.first) << "first record '" << c.rec << "'";
    // Empties the sink only; r keeps its state, so the same record now counts as a later one.
    sink.text.clear();
    r.record(c.rec);
    EXPECT_EQ(sink.text, c.later) << "later record '" << c.rec << "'";
  }
}

TEST(CarriageControl, LineEndsComeBeforeLines) {
  dk::StringSink sink;
  dk::Report r(sink);
  r.record(" one");
  r.record("");
  r.record(" two");
  EXPECT_EQ(sink.text, "one\r\n\r\ntwo");  // last line stays open
}

}  // namespace
