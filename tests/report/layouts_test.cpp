// Report blocks and GRID.OUT records, byte for byte.
#include "report/layouts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

const std::string NL = "\r\n";
// Stands where NL would when a record has "1" in column 1, even for the first record of a report.
// The closing \r puts the text that follows back at the left edge.
const std::string PAGE = "\r\n\f\b \r";
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// All four blocks go through one Report, so the expected text also covers the joins between them:
// a line end is written before a record, and its form depends on whether anything came earlier.
TEST(Layouts, EchoBlocks) {
  dk::StringSink sink;
  dk::Report r(sink);
  dk::write_variogram_block(r, 0.5f, 12.5f, 1000.0f, -30.0f, 0.25f);
  dk::write_estimation_block(r, 8, 250.0f, 2);
  dk::write_data_line(r, 12.5f, 0.0f, -0.000123f);
  dk::write_max_coords_block(r, -73057.0f, 99999.9921875f);
  // Numbers after the labels fill 15 columns, as in 6 blanks and ".5000E+00" or 14 blanks and "8".
  // The data line has 4 blanks and then three such fields, so VALUE, Y and X end at columns 19, 34
  // and 49, right above their numbers.
  const std::string want =
      // The first record of the output: only the extra line of "0".
      NL + sp(10) + "VARIOGRAM PARAMETERS" + NL + NL + sp(9) + "NUGGET            = " + sp(6) +
      ".5000E+00" + NL + sp(9) + "SILL              = " + sp(6) + ".1250E+02" + NL + sp(9) +
      "RANGE             = " + sp(6) + ".1000E+04" + NL + sp(9) + "ANGLE OF ANIS.    = " + sp(5) +
      "-.3000E+02" + NL + sp(9) + "RATIO OF RANGES   = " + sp(6) + ".2500E+00" + NL + NL + NL +
      sp(10) + "ESTIMATION PARAMETERS" + NL + NL + sp(9) + "# CLOSE NEIGHBORS = " + sp(14) + "8" +
      NL + sp(9) + "SEARCH RADIUS     = " + sp(6) + ".2500E+03" + NL + sp(9) +
      "DRIFT ORDER(ISTAT)= " + sp(14) + "2" + NL + NL + PAGE + sp(10) + "SPATIAL DATA" + NL + NL +
      sp(14) + "VALUE" + sp(14) + "Y" + sp(14) + "X" + NL + NL + NL + sp(4) + sp(6) + ".1250E+02" +
      sp(6) + ".0000E+00" + sp(5) + "-.1230E-03" + NL + NL + sp(9) + "MAX. X-COORD  = " + sp(5) +
      "-.7306E+05" + NL + sp(9) + "MAX. Y-COORD  = " + sp(6) + ".1000E+06" + NL;
  EXPECT_EQ(sink.text, want);
}

TEST(Layouts, CrossValidationTable) {
  dk::StringSink sink;
  dk::Report r(sink);
  dk::write_cv_header(r);
  dk::write_cv_line(r, 12, 12.5f, -0.000123f, 0.0f, 9.9996f, -73057.0f, 1.0625f, 0.5f);
  // The fourth and sixth values are the smallest denormal and the largest float. With the point
  // before the first digit their exponents become -44 and +39, so two exponent digits still
  // suffice.
  dk::write_cv_summary(r, -0.35f, 12.5f, 0.0f, 1.4e-45f, 9.9996f, 3.4028235e38f);
  const std::string want =
      NL + NL + "LOC" + sp(9) + "Y" + sp(9) + "X" + sp(5) + "VALUE" + sp(2) + "ESTIMATE" + sp(5) +
      "ERROR" + sp(5) + "JNIFE" + sp(2) + "VAR" + NL + NL +
      // I4 then seven E10.3: columns 1-4, 5-14, ..., 65-74.
      NL + "  12" + "  .125E+02" + " -.123E-03" + "  .000E+00" + "  .100E+02" + " -.731E+05" +
      "  .106E+01" + "  .500E+00" + NL + NL + sp(10) + "AVERAGE        ERROR = " + sp(6) +
      "-.350E+00" + NL + NL + sp(10) + "AVERAGE SQUARE ERROR = " + sp(7) + ".125E+02" + NL + NL +
      sp(10) + "AVERAGE KRIGING VAR. = " + sp(7) + ".000E+00" + NL + NL + sp(10) +
      "VARIANCE OF     ERR. = " + sp(7) + ".140E-44" + NL + NL + sp(10) +
      "JACK KNIFE MEAN      = " + sp(7) + ".100E+02" + NL + NL + sp(10) +
      "JACK KNIFE VARIANCE  = " + sp(7) + ".340E+39";
  // No line end follows the last number: the line stays open until another record is written.
  EXPECT_EQ(sink.text, want);
}

TEST(Layouts, GridResults) {
  dk::StringSink sink;
  dk::Report r(sink);
  dk::write_grid_heading(r);
  // 1.0e7f prints as .1000E+08, since the digits start after the point: 0.1 times 10^8.
  dk::write_grid_line(r, 1, 2, 125.0f, 0.35f, -0.5f, 1.0e7f);
  const std::string want = PAGE + sp(10) + "GRID RESULTS" + NL + NL + sp(5) + "ROW" + sp(7) +
                           "COL" + sp(8) + "Y-COORD" + sp(8) + "X-COORD" + sp(7) + "ESTIMATE" +
                           sp(2) + "EST.VARIANCE" + NL + NL +
                           // Visible: last 9 columns of ROW, COL in 10-19, E15.4 in 20-79.
                           NL + sp(8) + "1" + sp(9) + "2" + sp(6) + ".1250E+03" + sp(6) +
                           ".3500E+00" + sp(5) + "-.5000E+00" + sp(6) + ".1000E+08";
  EXPECT_EQ(sink.text, want);
}

// ROW takes ten columns and the first of them is consumed as the control character. 1000000000
// therefore loses its "1" and starts a page, while -123456789 loses its sign and prints the same
// as 123456789.
TEST(Layouts, GridLineRowFieldIsCarriageControl) {
  const std::string one = sp(6) + ".1000E+01";
  // COL 1 right-aligned in ten columns, then the four equal values of 15 columns each.
  const std::string tail = sp(9) + "1" + one + one + one + one;
  struct {
    std::int32_t row;
    std::string want;
  } cases[] = {
      {1000000000, PAGE + "000000000" + tail},  // a "1" in column 1
      {-123456789, NL + "123456789" + tail},    // any other character
      {123456789, NL + "123456789" + tail},
  };
  for (const auto& c : cases) {
    dk::StringSink sink;
    dk::Report r(sink);
    // Uses up the first-record case, in which a record with an ordinary control character gets no
    // line end before it. Clearing the sink then drops these bytes, but the Report still knows
    // that a record was written.
    r.record(" x");
    sink.text.clear();
    dk::write_grid_line(r, c.row, 1, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(sink.text, c.want) << c.row;
  }
}

TEST(GridRecord, TwoLinesByTheAllowance) {
  std::string out;
  dk::append_grid_record(out, 1, 2, 125.0f, 123.456f, 0.35f, -0.5f);
  // The first line is 12 + 12 + 16 + 16 + 16 = 72 columns and the second 16. Unlike report
  // records, each line here carries its own line end after it.
  const std::string first = std::string(" ").append(sp(10)) + "1" + sp(11) + "2" + sp(6) +
                            "125.000000" + sp(6) + "123.456000" + sp(4) + "3.500000E-01" + NL +
                            sp(3) + "-5.000000E-01" + NL;
  EXPECT_EQ(out, first);

  // The widest texts still fill exactly 72 and 16 columns.
  dk::append_grid_record(out, INT_MIN, INT_MIN, -1234567.8f, -12345678.0f, -1.4e-45f,
                         99999.9921875f);
  // Fixed forms keep seven significant digits and fill up with zeros: -1234567.8f becomes
  // -1234568.000000 and 99999.9921875f becomes 99999.990000.
  const std::string second = " -2147483648 -2147483648 -1234568.000000" + sp(3) + "-1.234568E+07" +
                             sp(3) + "-1.401298E-45" + NL + sp(4) + "99999.990000" + NL;
  // The second call must append and leave the first record as it was.
  EXPECT_EQ(out, first + second);
}

// A node's line and record at once are the two apart, byte for byte, on
// the fixed-size path and on each way off it (ROW or COL too wide, values
// without digits, the forms and carries of the texts).
TEST(GridRecord, NodeAtOnceIsLineThenRecord) {
  // In the report, COL has ten columns: 1234567890 just fits, INT32_MIN with its eleven characters
  // does not. Row 1000000000 turns the line end into a page start, while INT32_MAX, also ten
  // digits long, begins with "2" and gets a plain line end.
  struct Case {
    std::int32_t row, col;
    float y, x, e, v;
  } cases[] = {
      {1, 2, 125.0f, 0.35f, -0.5f, 1.0e7f},
      {500, 500, 101.2f, -0.0001234f, 9999999.5f, 0.0f},
      {123456789, 1234567890, -1.4e-45f, 3.4028235e38f, INFINITY, NAN},
      {1000000000, 1, 1.0f, 1.0f, 1.0f, 1.0f},
      {-123456789, -1, -0.0f, -INFINITY, 999999.94f, 0.99999997f},
      {7, INT32_MIN, -1234567.8f, -12345678.0f, 99999.9921875f, -9.99995e-3f},
      {INT32_MAX, 3, 1e-30f, 1e30f, -1e16f, 1e-2f},
  };
  for (const auto& c : cases) {
    dk::StringSink apart, together;
    // Continuing reports act as if a record had already been written, so even the first line here
    // begins with its line end. The plain reports further down cover the other case.
    dk::Report ra = dk::Report::continuing(apart), rt = dk::Report::continuing(together);
    // The "<" shows that both ways append to the string they are given and do not overwrite it.
    std::string grid_apart = "<", grid_together = "<";
    dk::write_grid_line(ra, c.row, c.col, c.y, c.x, c.e, c.v);
    dk::append_grid_record(grid_apart, c.row, c.col, c.y, c.x, c.e, c.v);
    dk::write_grid_node(rt, grid_together, c.row, c.col, c.y, c.x, c.e, c.v);
    EXPECT_EQ(together.text, apart.text) << c.row << " " << c.col;
    EXPECT_EQ(grid_together, grid_apart) << c.row << " " << c.col;
  }
  // The first record of a report: no line end before it.
  dk::StringSink first_apart, first_together;
  dk::Report fa(first_apart), ft(first_together);
  std::string ga, gt;
  dk::write_grid_line(fa, 1, 2, 1.0f, 2.0f, 3.0f, 4.0f);
  dk::write_grid_node(ft, gt, 1, 2, 1.0f, 2.0f, 3.0f, 4.0f);
  // Only the report text is compared here; ga and gt just take the grid half of the call.
  EXPECT_EQ(first_together.text, first_apart.text);
}

}  // namespace
