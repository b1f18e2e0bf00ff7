/*
 * Explains a deck by running the shared read_deck over it and saying what each read took and from
 * where. ReadSoFar keeps the bytes handed to the reader, Lines turns byte offsets into lines and
 * columns, and ReadsSaid, told by the trace hooks, writes into a Check. If reading fails, the
 * report ends with the place and text of the failure. If it completes, the values are examined
 * further for a grid that misses the data, a short radius or coarse coordinates. Hints are
 * gathered apart from the report lines and printed after them.
 */
#include "deckgen/deck_check.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <optional>
#include <vector>

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "companion/deck_number.h"
#include "companion/grid_frame.h"
#include "companion/input_file.h"
#include "companion/quoting.h"
#include "deck/free_format.h"
#include "deck/readers.h"
#include "deckgen/precision.h"
#include "model/variogram.h"
#include "runs/grid_run.h"
#include "runs/run_context.h"

namespace dk::deckgen {
namespace {

using Span = FreeFormatReader::Span;
using companion::deck_number;

// The deck as far as the reader has taken it, kept for the text and the
// places shown: the reader's own bounds (a line's length) bound it, so an
// endless input without line ends stops as it does in the program.
class ReadSoFar final : public ByteSource {
 public:
  explicit ReadSoFar(const std::string& path) : file_(path) {}
  long read(char* buf, std::size_t n) override {
    // The bytes are stored before the reader gets the count, so an offset it reports can be looked
    // up in them. The text may run ahead of the reader's position, because the reader buffers what
    // it is given.
    const std::size_t got = file_.read(buf, n);
    bytes_.append(buf, got);
    return static_cast<long>(got);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  companion::InputFile file_;
  std::string bytes_;
};

// Line and column (from 1) of byte offsets into bytes that grow as they
// are read.
class Lines {
 public:
  explicit Lines(const std::string& bytes) : bytes_(bytes) { starts_.push_back(0); }
  std::size_t line(std::uint64_t off) const {
    // Scanning resumes where the last call stopped, so each byte is examined once however often a
    // place is asked for. This caching is why the members are mutable.
    for (; scanned_ < bytes_.size(); ++scanned_)
      if (bytes_[scanned_] == '\n') starts_.push_back(scanned_ + 1);
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), off) -
                                    starts_.begin());
  }
  // The call to line() also brings starts_ up to date before it is indexed. With a line starting
  // at 5, offset 7 is column 3.
  std::size_t column(std::uint64_t off) const { return off - starts_[line(off) - 1] + 1; }
  // "line 3, column 1-6", "lines 2-3".
  std::string where(Span s) const {
    // A span's end is exclusive, so the last byte shown is one before it: 5 to 8 on a line
    // starting at 5 reads as column 1-3. An empty span is shown as the single place where it
    // begins.
    const std::uint64_t last = s.end > s.begin ? s.end - 1 : s.begin;
    const std::size_t l1 = line(s.begin), l2 = line(last);
    if (l1 != l2) return "lines " + std::to_string(l1) + "-" + std::to_string(l2);
    const std::size_t c1 = column(s.begin), c2 = column(last);
    std::string where = "line " + std::to_string(l1) + ", column " + std::to_string(c1);
    if (c2 != c1) where += '-' + std::to_string(c2);
    return where;
  }
  bool one_line(Span s) const {
    return line(s.begin) == line(s.end > s.begin ? s.end - 1 : s.begin);
  }

 private:
  const std::string& bytes_;
  mutable std::size_t scanned_ = 0;
  mutable std::vector<std::uint64_t> starts_;
};

// The characters that bound a value's text when a failure is explained. The slash is among them
// because it can follow a value directly.
bool separates(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\r' || c == '\n';
}

std::string f(float v) { return deck_number(v); }

// A parameter read that took values from more than one line.
struct RanOn {
  std::string what;
  Span span;
};

// The report under construction. The bytes are still empty when this is made and grow as the deck
// is read, which works because both they and the copy in lines are references.
struct Check {
  const std::string& path;
  const std::string& bytes;
  Lines lines;
  std::string out, hints;
  std::vector<RanOn> ran_on;

  void say(Span s, const std::string& what) { out += lines.where(s) + ": " + what + "\n"; }
  void hint(const std::string& h) { hints += "hint: " + h + "\n"; }
  // Kept for later instead of hinted at once, so that hint_ran_on can give the explanation beside
  // a failure or at the end of a complete reading.
  void note_span(Span s, const std::string& what) {
    if (!lines.one_line(s)) ran_on.push_back({what, s});
  }
};

// Say the variogram line holds four values: the fifth is then taken from the line meant for
// NCLOSE, the rest of that line is skipped, and NCLOSE is sought on the ISTAT line. The deck may
// fail far from the real mistake, which is why this is also called for failures.
void hint_ran_on(Check& c) {
  for (const RanOn& r : c.ran_on)
    c.hint(r.what + " took its values from " + c.lines.where(r.span) +
           ": a value missing on line " + std::to_string(c.lines.line(r.span.begin)) +
           " is taken from the next line, and every later read starts a line late");
}

std::string nclose_as_used(const SearchParams& sp) {
  return "NMIN = " + std::to_string(sp.NMIN) + "; NCLOSE as used = " + std::to_string(sp.NCLOSE) +
         "\n";
}

// The first error: where the read stopped and the text there.
void explain_failure(Check& c, const FreeFormatReader& r, const RunFailure& fail,
                     const std::string& reading, bool integer_read) {
  const std::string& b = c.bytes;
  if (fail.kind == RunFailure::Kind::Refusal) {
    // Not a read that failed: the deck as read is refused.
  } else if (fail.number == ferr::kReadError) {
    c.out += "line " + std::to_string(c.lines.line(r.position())) + ": more than " +
             std::to_string(kMaxLineBytes) + " bytes without a line end while reading " + reading +
             "\n";
  } else if (fail.number == ferr::kEndOfFile) {
    const std::size_t last = c.lines.line(b.empty() ? 0 : b.size() - 1);
    c.out += "line " + std::to_string(last) + ": the deck ends while " + reading +
             " still needs values\n";
  } else {
    std::uint64_t start, end;
    if (fail.number == ferr::kTextOrPair) {
      // For this error the reader's position is taken as the start of the offending text, and the
      // end is found by going forward to a separator or the end of the bytes held.
      start = end = r.position();
      while (end < b.size() && !separates(b[end])) ++end;
    } else {
      // For the other errors the span's end lies past the value, so the text is found backwards.
      // With the bytes "7 2.5/" and an end of 6, the slash is stepped over, giving 5, and the walk
      // back stops at 2, leaving "2.5".
      end = r.last_read_span().end;
      if (end > 0 && end <= b.size() && b[end - 1] == '/') --end;
      start = end;
      while (start > 0 && !separates(b[start - 1])) --start;
    }
    const std::string text = b.substr(start, end - start);
    // Widened to at least one byte, so that an empty text still has a place to show.
    c.say({start, std::max(end, start + 1)},
          "\"" + companion::printable_text(text) + "\" in " + reading);
    hint_ran_on(c);
    // A decimal point or exponent letter where an integer belongs suggests that the reads have
    // slipped by a line.
    if (integer_read && text.find_first_of(".eEdD") != std::string::npos)
      c.hint(reading + " wants an integer here, and \"" + companion::printable_text(text) +
             "\" is a real: a value pulled from another line?");
  }
  // The branch for a bad value has already given these hints, so they are added here just for a
  // deck that ended early.
  if (fail.number == ferr::kEndOfFile) hint_ran_on(c);
  // A refusal's report is "driftkrig: " and its message.
  const bool refused = fail.kind == RunFailure::Kind::Refusal;
  c.out += "driftkrig fails on this deck: " +
           (refused ? companion::printable_text(fail.message) : companion::failure_line(fail)) +
           "\n";
}

// The data's typical spacing in the anisotropic distance: the median
// distance from a datum to its nearest other datum, over at most 500 data.
double median_spacing(const Variogram& vg, const std::vector<float>& x,
                      const std::vector<float>& y) {
  const std::size_t n = x.size();
  if (n < 2) return 0;
  // Only the data measured from are thinned. Each still looks for its neighbour among all the
  // data, since thinning those too would make the distances too long.
  const std::size_t stride = std::max<std::size_t>(1, n / 500);
  std::vector<double> nearest;
  for (std::size_t i = 0; i < n; i += stride) {
    // Data at the same location are passed over, because their zero distances would pull the
    // median down. A datum with no other location to measure to keeps the infinite value and is
    // not counted.
    double best = INFINITY;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i && (x[j] != x[i] || y[j] != y[i]))
        best = std::min(best, static_cast<double>(ADIST(vg, {x[i], y[i]}, {x[j], y[j]})));
    if (std::isfinite(best)) nearest.push_back(best);
  }
  // Zero means that no spacing could be found; the caller tests for it before comparing RADIUS.
  if (nearest.empty()) return 0;
  // Only the middle element needs its sorted place. For an even count this is the upper of the two
  // middle values: of four distances, the third smallest.
  std::nth_element(nearest.begin(), nearest.begin() + nearest.size() / 2, nearest.end());
  return nearest[nearest.size() / 2];
}

// What each read takes, said as the reader takes it, and what it was
// reading when it stopped.
class ReadsSaid final : public DeckTrace {
 public:
  // The targets are copied, but their members are references, so the hooks see the same records
  // that read_deck fills.
  ReadsSaid(Check& c, const DeckTargets& deck) : c_(c), d_(deck) {}

  void reading(DeckRecord record) override { record_ = record; }

  // The program refuses a deck whose drift order takes NCLOSE out of its
  // limit here, before the grid record or the data are read.
  void parameters_set(const SearchParams& sp) override {
    // A refusal here ends the reading, so the derived NMIN and NCLOSE behind it are written out
    // before the failure is passed on.
    try {
      check_nclose_limit(sp);
    } catch (const RunFailure&) {
      c_.out += nclose_as_used(sp);
      throw;
    }
  }

  void took(DeckRecord record, Span s) override {
    switch (record) {
      case DeckRecord::Iopt:
        c_.say(s, "IOPT = " + std::to_string(d_.IOPT) +
                      (d_.IOPT == kCrossValidation  ? " (cross-validation)"
                       : d_.IOPT == kGridEstimation ? " (grid estimation)"
                                                    : ""));
        break;
      case DeckRecord::Variogram: {
        const VariogramRecord& vg = d_.vg;
        c_.say(s, "NUGGET = " + f(vg.NUGGET) + ", SILL = " + f(vg.SILL) + ", RANGE = " +
                      f(vg.RANGE) + ", ANGLE = " + f(vg.ANGLE) + ", RATIO = " + f(vg.RATIO));
        c_.note_span(s, "the variogram record");
        break;
      }
      case DeckRecord::Search:
        // Copied now because read_parameters caps and raises the field in place right after this
        // hook; check_deck later needs the number as read.
        NCLOSE = d_.sp.NCLOSE;
        c_.say(s, "NCLOSE = " + std::to_string(NCLOSE) + ", RADIUS = " + f(d_.sp.RADIUS));
        c_.note_span(s, "NCLOSE RADIUS");
        if (NCLOSE > kNcloseCap)
          c_.hint("NCLOSE " + std::to_string(NCLOSE) + " is above " + std::to_string(kNcloseCap) +
                  ": driftkrig lowers it to " + std::to_string(kNcloseCap));
        break;
      case DeckRecord::Istat: c_.say(s, "ISTAT = " + std::to_string(d_.sp.ISTAT)); break;
      case DeckRecord::Grid: {
        const GridRecord& g = d_.grid;
        c_.say(s, "NROW = " + std::to_string(g.NROW) + ", NCOL = " + std::to_string(g.NCOL) +
                      ", YTOP = " + f(g.YTOP) + ", XRIGHT = " + f(g.XRIGHT) + ", DY = " + f(g.DY) +
                      ", DX = " + f(g.DX));
        c_.note_span(s, "the grid record");
        break;
      }
      case DeckRecord::Datum:
        // The datum is already counted when this runs, so 1 marks the first record. The last span
        // is overwritten each time and ends up as that of the final record.
        if (d_.data.NDATA == 1) first = s;
        last = s;
        // Counts each record that spans lines but keeps the line of the first one only, as the old
        // value of split is 0 just once.
        if (!c_.lines.one_line(s) && split++ == 0) split_line = c_.lines.line(s.begin);
        break;
    }
  }

  // The read under way, as the failure names it.
  std::string reading() const {
    switch (record_) {
      case DeckRecord::Iopt: return "IOPT";
      case DeckRecord::Variogram: return "the variogram record (NUGGET SILL RANGE ANGLE RATIO)";
      case DeckRecord::Search: return "NCLOSE RADIUS";
      case DeckRecord::Istat: return "ISTAT";
      case DeckRecord::Grid: return "the grid record (NROW NCOL YTOP XRIGHT DY DX)";
      case DeckRecord::Datum: break;
    }
    // The trace announces the data once, not per record, so the number comes from the count stored
    // so far: with 4 data held, the read under way is record 5.
    return "data record " + std::to_string(d_.data.NDATA + 1) + " (VALUE Y X)";
  }
  // Whether that read's first value is an integer.
  bool integer_read() const {
    return record_ != DeckRecord::Variogram && record_ != DeckRecord::Datum;
  }

  std::int32_t NCLOSE = 0;                // as read, before the cap
  Span first{}, last{};                   // of the first and the last data record
  std::size_t split = 0, split_line = 0;  // data records across lines; the first one's line

 private:
  Check& c_;
  DeckTargets d_;
  DeckRecord record_ = DeckRecord::Iopt;
};

}  // namespace

CheckResult check_deck(const std::string& path) {
  // Declared before the check and the reader, both of which refer to it.
  ReadSoFar source(path);
  const std::string& bytes = source.bytes();
  Check c{path, bytes, Lines(bytes), {}, {}, {}};
  // The name the reader's failure reports give: quoted, as in every message.
  FreeFormatReader r(source, companion::quoted_name(path));
  CheckResult result;

  std::int32_t IOPT = 0;
  VariogramRecord vg;
  SearchParams sp;
  GridRecord g;
  DataRecordHolder holder;
  DataSet data;
  DataMaxima maxima;
  const DeckTargets deck{IOPT, vg, sp, g, holder, data, maxima};
  ReadsSaid said(c, deck);
  try {
    // The values land in the locals above, so whatever was read before a failure has already been
    // reported by the hooks.
    read_deck(r, deck, said);
  } catch (const RunFailure& fail) {
    explain_failure(c, r, fail, said.reading(), said.integer_read());
    result.text = c.out + c.hints;
    return result;
  }
  result.readable = true;
  // Reading stopped after IOPT without a failure, so the other records still hold their defaults.
  // Returning here keeps the checks below from commenting on them.
  if (IOPT != kCrossValidation && IOPT != kGridEstimation) {
    c.out += "IOPT is neither 1 nor 2: driftkrig stops at once, reading nothing more\n";
    result.text = c.out;
    return result;
  }
  const std::vector<float>& xs = data.X;
  const std::vector<float>& ys = data.Y;
  if (xs.empty()) {
    c.out += "no data records\n";
  } else {
    const auto [x0, x1] = std::minmax_element(xs.begin(), xs.end());
    const auto [y0, y1] = std::minmax_element(ys.begin(), ys.end());
    // One place covers all the data, from the first byte of the first record to the last byte of
    // the final one.
    c.say({said.first.begin, said.last.end}, std::to_string(xs.size()) + " data, x from " + f(*x0) +
                                                 " to " + f(*x1) + ", y from " + f(*y0) + " to " +
                                                 f(*y1));
  }
  if (said.split > 0)
    c.hint(std::to_string(said.split) + " data record" + (said.split > 1 ? "s run" : " runs") +
           " across lines (the first at line " + std::to_string(said.split_line) +
           "): a record short of a value takes the next line's first");
  c.out += nclose_as_used(sp);
  // The smaller of the number read and the cap is what NCLOSE would be without the raise. Read as
  // 4 with ISTAT 2, it becomes 7 and is hinted; read as 40 with ISTAT 1, it is merely capped and
  // is not.
  if (sp.NCLOSE > std::min(said.NCLOSE, kNcloseCap))
    c.hint("NCLOSE is raised to " + std::to_string(sp.NCLOSE) +
           ", one above NMIN = ISTAT^2 + 2 = " + std::to_string(sp.NMIN));
  hint_ran_on(c);

  if (IOPT == kGridEstimation) {
    if (g.NROW < 1 || g.NCOL < 1) {
      c.hint("NROW or NCOL below 1: the grid has no nodes");
    } else {
      // A failure in forming the node coordinates becomes a hint, as the deck itself was read in
      // full.
      try {
        const GridGeometry geo(g);
        c.out += "nodes: row 1, column 1 at x = " + f(geo.xnode(1)) + ", y = " + f(geo.ynode(1)) +
                 "; row " + std::to_string(g.NROW) + ", column " + std::to_string(g.NCOL) +
                 " at x = " + f(geo.xnode(g.NCOL)) + ", y = " + f(geo.ynode(g.NROW)) + "\n";
        const companion::GridFrame cells = companion::grid_frame(g);
        const double xlo = cells.x_min, xhi = cells.x_max;
        const double ylo = cells.y_min, yhi = cells.y_max;
        std::size_t outside = 0;
        // The test is for being inside, negated, so a coordinate that is NaN counts as outside.
        for (std::size_t i = 0; i < xs.size(); ++i)
          if (!(xs[i] >= xlo && xs[i] <= xhi && ys[i] >= ylo && ys[i] <= yhi)) ++outside;
        if (!xs.empty() && outside == xs.size())
          c.hint("the grid's cells (x " + f(static_cast<float>(xlo)) + " to " +
                 f(static_cast<float>(xhi)) + ", y " + f(static_cast<float>(ylo)) + " to " +
                 f(static_cast<float>(yhi)) +
                 ") hold none of the data: YTOP is the top edge and XRIGHT the right edge, "
                 "in the data's coordinates");
        else if (outside > 0)
          c.hint(std::to_string(outside) + " of " + std::to_string(xs.size()) +
                 " data lie outside the grid's cells");
      } catch (const RunFailure&) {
        c.hint("the grid's node coordinates overflow the float range");
      }
    }
    struct stat st;
    // lstat looks at the name itself, so a symbolic link counts as existing even when its target
    // does not.
    if (::lstat("GRID.OUT", &st) == 0)
      c.hint(
          "GRID.OUT exists in the current directory: a grid run refuses to start until it is "
          "removed (a failed run leaves it behind)");
  }
  // Left empty when ANGLE and RATIO give no usable distance, which skips the radius check below.
  std::optional<Variogram> v;
  try {
    v = angle_setup(vg);
  } catch (const RunFailure&) {
    c.hint("the anisotropic distance cannot be formed from ANGLE and RATIO");
  }
  if (v) {
    try {
      // RADIUS is compared in the anisotropic distance, the measure it applies to. A spacing of 0,
      // as with a single datum, gives no hint.
      const double spacing = median_spacing(*v, xs, ys);
      if (spacing > 0 && sp.RADIUS < spacing)
        c.hint("RADIUS " + f(sp.RADIUS) +
               " is shorter than the data's spacing in the anisotropic "
               "distance (median nearest neighbour " +
               f(static_cast<float>(spacing)) + " with ANGLE " + f(vg.ANGLE) + " and RATIO " +
               f(vg.RATIO) + "): most points find too few data");
    } catch (const RunFailure&) {
      c.hint(
          "the distances between the data overflow the float range: coordinates relative "
          "to a nearby origin keep them (driftkrig-deck --origin)");
    }
  }
  if (!xs.empty()) {
    // The data are repacked as points so that the precision test used when a deck is written
    // serves here too. The feature numbers start at 1, matching the data records.
    Points p;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.x.push_back(xs[i]);
      p.y.push_back(ys[i]);
      p.fid.push_back(static_cast<std::int64_t>(i + 1));
    }
    // No origin is passed, as the coordinates are judged exactly as the deck holds them.
    const Precision pr = check_precision(p, {});
    if (pr.too_coarse)
      c.hint("coordinates up to " + f(static_cast<float>(pr.largest)) + " are held in float32 to " +
             f(static_cast<float>(pr.step)) +
             ", coarse against the smallest distance between data (" +
             f(static_cast<float>(pr.smallest_distance)) +
             "): coordinates relative to a nearby origin keep them (driftkrig-deck --origin)");
  }
  // Reached only when every read completed and IOPT selects a run; the hints that may follow do
  // not change this verdict.
  c.out += "driftkrig reads this deck\n";
  result.text = c.out + c.hints;
  return result;
}

}  // namespace dk::deckgen
