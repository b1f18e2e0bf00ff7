#include "report/layouts.h"

#include <cstring>
#include <string_view>

#include "report/fields.h"

namespace dk {
namespace {

// One record under construction, on the stack: the report's records are at
// most 80 characters.
class Rec {
 public:
  explicit Rec(char cc) { *p_++ = cc; }
  Rec& lit(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
    return *this;
  }
  Rec& blanks(int n) {
    std::memset(p_, ' ', static_cast<std::size_t>(n));
    p_ += n;
    return *this;
  }
  Rec& I(std::int32_t v, int w) {
    p_ = put_I(p_, v, w);
    return *this;
  }
  Rec& E(float v, int w, int d) {
    p_ = put_E(p_, v, w, d);
    return *this;
  }
  void to(Report& r) const { r.record(std::string_view(b_, static_cast<std::size_t>(p_ - b_))); }

 private:
  char b_[96];
  char* p_ = b_;
};

void empty_record(Report& r) { r.record(std::string_view(" ", 1)); }

// 9 blanks, a 20-character label, E15.4.
void labelled_E(Report& r, std::string_view label, float v) {
  Rec(' ').blanks(9).lit(label).E(v, 15, 4).to(r);
}

void labelled_I(Report& r, std::string_view label, std::int32_t v) {
  Rec(' ').blanks(9).lit(label).I(v, 15).to(r);
}

// 10 blanks, a 23-character label, E15.3, after an empty line.
void summary_line(Report& r, std::string_view label, float v) {
  Rec('0').blanks(10).lit(label).E(v, 15, 3).to(r);
}

}  // namespace

void write_variogram_block(Report& r, float NUGGET, float SILL, float RANGE, float ANGLE,
                           float RATIO) {
  Rec('0').blanks(10).lit("VARIOGRAM PARAMETERS").to(r);
  empty_record(r);
  labelled_E(r, "NUGGET            = ", NUGGET);
  labelled_E(r, "SILL              = ", SILL);
  labelled_E(r, "RANGE             = ", RANGE);
  labelled_E(r, "ANGLE OF ANIS.    = ", ANGLE);
  labelled_E(r, "RATIO OF RANGES   = ", RATIO);
  empty_record(r);
}

void write_estimation_block(Report& r, std::int32_t NCLOSE, float RADIUS, std::int32_t ISTAT) {
  Rec('0').blanks(10).lit("ESTIMATION PARAMETERS").to(r);
  empty_record(r);
  labelled_I(r, "# CLOSE NEIGHBORS = ", NCLOSE);
  labelled_E(r, "SEARCH RADIUS     = ", RADIUS);
  labelled_I(r, "DRIFT ORDER(ISTAT)= ", ISTAT);
  empty_record(r);
  empty_record(r);
  Rec('1').blanks(10).lit("SPATIAL DATA").to(r);
  empty_record(r);
  Rec(' ').blanks(14).lit("VALUE").blanks(14).lit("Y").blanks(14).lit("X").to(r);
  empty_record(r);
  empty_record(r);
}

void write_data_line(Report& r, float VALUE, float Y, float X) {
  Rec(' ').blanks(4).E(VALUE, 15, 4).E(Y, 15, 4).E(X, 15, 4).to(r);
}

void write_max_coords_block(Report& r, float XMAX, float YMAX) {
  Rec('0').blanks(9).lit("MAX. X-COORD  = ").E(XMAX, 15, 4).to(r);
  Rec(' ').blanks(9).lit("MAX. Y-COORD  = ").E(YMAX, 15, 4).to(r);
  empty_record(r);
}

void write_cv_header(Report& r) {
  empty_record(r);
  empty_record(r);
  Rec(' ')
      .lit("LOC")
      .blanks(9)
      .lit("Y")
      .blanks(9)
      .lit("X")
      .blanks(5)
      .lit("VALUE")
      .blanks(2)
      .lit("ESTIMATE")
      .blanks(5)
      .lit("ERROR")
      .blanks(5)
      .lit("JNIFE")
      .blanks(2)
      .lit("VAR")
      .to(r);
  empty_record(r);
  empty_record(r);
}

void write_cv_line(Report& r, std::int32_t LOC, float Y, float X, float VALUE, float ESTIMATE,
                   float ERROR, float JNIFE, float VAR) {
  Rec(' ')
      .I(LOC, 4)
      .E(Y, 10, 3)
      .E(X, 10, 3)
      .E(VALUE, 10, 3)
      .E(ESTIMATE, 10, 3)
      .E(ERROR, 10, 3)
      .E(JNIFE, 10, 3)
      .E(VAR, 10, 3)
      .to(r);
}

void write_cv_summary(Report& r, float ME, float MSE, float MV, float VE, float MJ, float VJ) {
  summary_line(r, "AVERAGE        ERROR = ", ME);
  summary_line(r, "AVERAGE SQUARE ERROR = ", MSE);
  summary_line(r, "AVERAGE KRIGING VAR. = ", MV);
  summary_line(r, "VARIANCE OF     ERR. = ", VE);
  summary_line(r, "JACK KNIFE MEAN      = ", MJ);
  summary_line(r, "JACK KNIFE VARIANCE  = ", VJ);
}

void write_grid_heading(Report& r) {
  Rec('1').blanks(10).lit("GRID RESULTS").to(r);
  empty_record(r);
  Rec(' ')
      .blanks(5)
      .lit("ROW")
      .blanks(7)
      .lit("COL")
      .blanks(8)
      .lit("Y-COORD")
      .blanks(8)
      .lit("X-COORD")
      .blanks(7)
      .lit("ESTIMATE")
      .blanks(2)
      .lit("EST.VARIANCE")
      .to(r);
  empty_record(r);
  empty_record(r);
}

void write_grid_line(Report& r, std::int32_t ROW, std::int32_t COL, const PrintedFloat& YNODE,
                     const PrintedFloat& XNODE, const PrintedFloat& ESTIMATE,
                     const PrintedFloat& variance) {
  // No carriage-control item: the ROW field's first column serves as one.
  char b[80];
  char* p = put_I(b, ROW, 10);
  p = put_I(p, COL, 10);
  p = put_E(p, YNODE, 15, 4);
  p = put_E(p, XNODE, 15, 4);
  p = put_E(p, ESTIMATE, 15, 4);
  p = put_E(p, variance, 15, 4);
  r.record(std::string_view(b, static_cast<std::size_t>(p - b)));
}

namespace {

// Free-format writing of one record: a leading blank, then each value in a
// field of its type's width (plus one separating column after the first
// value); a field that does not fit in the columns still allowed starts a
// new line.
class FreeLine {
 public:
  explicit FreeLine(char* p) : p_(p) { *p_++ = ' '; }
  void integer(std::int32_t v) {
    char t[kGridIntMax];
    field(t, put_grid_int(t, v), 11);
  }
  void real(const PrintedFloat& v) {
    char t[kGridFloatMax];
    field(t, put_grid_float(t, v), 15);
  }
  char* end() {
    *p_++ = '\r';
    *p_++ = '\n';
    return p_;
  }

 private:
  void field(const char* t, const char* te, int base) {
    const int w = base + (first_ ? 0 : 1);
    first_ = false;
    if (w >= allowance_) {
      *p_++ = '\r';
      *p_++ = '\n';
      allowance_ = kAllowance;
    }
    allowance_ -= w;
    // Fields are at most 16 columns and texts at most 16 characters (a text
    // longer than its field runs on): blanks over 16 columns, then the text
    // at the field's end, in moves of fixed size (the record's buffer has
    // room beyond any field).
    static_assert(kGridFloatMax <= 16 && kGridIntMax <= 16);
    const int len = static_cast<int>(te - t);
    const int span = w > len ? w : len;
    std::memset(p_, ' ', 16);
    char* const at = p_ + (span - len);
    if (len >= 8) {
      std::memcpy(at, t, 8);
      std::memcpy(at + len - 8, te - 8, 8);
    } else {
      for (int i = 0; i < len; ++i) at[i] = t[i];
    }
    p_ += span;
  }

  static constexpr int kAllowance = 79;
  char* p_;
  int allowance_ = kAllowance;
  bool first_ = true;
};

}  // namespace

void append_grid_record(std::string& out, std::int32_t ROW, std::int32_t COL,
                        const PrintedFloat& YNODE, const PrintedFloat& XNODE,
                        const PrintedFloat& ESTIMATE, const PrintedFloat& variance) {
  // Line 1 is 72 columns and line 2 is 16, each with CR LF; room to spare
  // (a field may write blanks up to 16 columns from its start).
  char b[128];
  FreeLine f(b);
  f.integer(ROW);
  f.integer(COL);
  f.real(YNODE);
  f.real(XNODE);
  f.real(ESTIMATE);
  f.real(variance);
  const char* e = f.end();
  out.append(b, static_cast<std::size_t>(e - b));
}

static_assert(sizeof(GridAxisText) == 64);

GridAxisText::GridAxisText(std::int32_t n, const PrintedFloat& v) : number(n), coordinate(v.v) {
  put_int16(number16, n);
  put_E15_4(line15, v);
  put_grid_float16(record16, v);
}

void write_grid_node(Report& r, std::string& grid, std::int32_t ROW, std::int32_t COL,
                     const PrintedFloat& YNODE, const PrintedFloat& XNODE,
                     const PrintedFloat& ESTIMATE, const PrintedFloat& variance) {
  write_grid_node(r, grid, GridAxisText(ROW, YNODE), GridAxisText(COL, XNODE), ESTIMATE, variance);
}

void write_grid_node(Report& r, std::string& grid, const GridAxisText& row_text,
                     const GridAxisText& col_text, const PrintedFloat& ESTIMATE,
                     const PrintedFloat& variance) {
  const char* const row = row_text.number16;
  const char* const col = col_text.number16;
  // The line's ROW field then starts with a blank (its carriage control,
  // which in a continuing report is one line end), and COL fits in I10;
  // anything else takes the general path.
  if (row[6] != ' ' || col[5] != ' ' || !r.any_record_written()) {
    const std::int32_t ROW = row_text.number, COL = col_text.number;
    const PrintedFloat YNODE = row_text.coordinate, XNODE = col_text.coordinate;
    write_grid_line(r, ROW, COL, YNODE, XNODE, ESTIMATE, variance);
    append_grid_record(grid, ROW, COL, YNODE, XNODE, ESTIMATE, variance);
    return;
  }
  // The line: CR LF, then its 80 columns but the first.
  char b[2 + 79];
  char* const l = b + 1;  // column 1 of the line, at the LF
  std::memcpy(l, row + 6, 10);
  std::memcpy(l + 10, col + 6, 10);
  std::memcpy(l + 20, row_text.line15, 15);
  std::memcpy(l + 35, col_text.line15, 15);
  put_E15_4(l + 50, ESTIMATE);
  put_E15_4(l + 65, variance);
  b[0] = '\r';
  b[1] = '\n';
  r.sink().write(std::string_view(b, sizeof b));

  // The record: the free-format fields never run past their widths (11 and
  // 12 columns for the integers, 16 for the reals), so each line's layout
  // is fixed: a blank, ROW, COL and three reals on the first (72 columns),
  // the variance alone on the second.
  // Laid out in place (copied from a buffer, bytes just stored one by one
  // would be loaded again at once, which waits for the stores).
  const std::size_t at = grid.size();
  grid.resize(at + 92);
  char* const g = grid.data() + at;
  g[0] = ' ';
  std::memcpy(g + 1, row + 5, 11);
  std::memcpy(g + 12, col + 4, 12);
  std::memcpy(g + 24, row_text.record16, 16);
  std::memcpy(g + 40, col_text.record16, 16);
  put_grid_float16(g + 56, ESTIMATE);
  g[72] = '\r';
  g[73] = '\n';
  put_grid_float16(g + 74, variance);
  g[90] = '\r';
  g[91] = '\n';
}

}  // namespace dk
