/*
 * Builds the text of a deck in memory from a DeckPlan. The lines come in a fixed order: the mode,
 * the variogram, the search, the drift order, the grid record for a grid deck alone, then one
 * record per datum. Floats go through deck_number and notes through the local line helper, which
 * keeps them behind the values. A separate function gives the UTC day as text, in the form the
 * plan's date takes.
 */
#include "deckgen/deck_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "companion/cli.h"
#include "companion/deck_number.h"
#include "companion/quoting.h"

namespace dk::deckgen {
namespace {

using companion::deck_number;

// A note is copied from names and filters the user gave: it must never end
// the line early and so add values to the deck.
std::string line(const std::string& values, const std::string& note) {
  return note.empty() ? values + "\n" : values + "    " + companion::printable_text(note) + "\n";
}

}  // namespace

std::string deck_text(const DeckPlan& p) {
  std::string first = std::string(p.grid ? "grid estimation" : "cross-validation") +
                      "; driftkrig-deck " + companion::version_number() + ", " + p.date;
  // driftkrig-export takes the origin back from this note; without it the relative coordinates
  // would have lost their offset.
  if (p.origin)
    first +=
        "; " + companion::origin_note(*p.origin) + " (the coordinates below are relative to it)";
  std::string s = line(p.grid ? "2" : "1", first);
  const VariogramRecord& v = p.vg;
  s += line(deck_number(v.NUGGET) + " " + deck_number(v.SILL) + " " + deck_number(v.RANGE) + " " +
                deck_number(v.ANGLE) + " " + deck_number(v.RATIO),
            "NUGGET SILL RANGE ANGLE RATIO" + (p.vg_note.empty() ? "" : ": " + p.vg_note));
  s += line(std::to_string(p.NCLOSE) + " " + deck_number(p.RADIUS),
            "NCLOSE RADIUS" + (p.radius_note.empty() ? "" : ": " + p.radius_note));
  s += line(std::to_string(p.ISTAT), "ISTAT, the drift order");
  if (p.grid) {
    const GridRecord& g = p.grid_record;
    s += line(std::to_string(g.NROW) + " " + std::to_string(g.NCOL) + " " + deck_number(g.YTOP) +
                  " " + deck_number(g.XRIGHT) + " " + deck_number(g.DY) + " " + deck_number(g.DX),
              "NROW NCOL YTOP XRIGHT DY DX" + (p.grid_note.empty() ? "" : ": " + p.grid_note));
  }
  const DataSet& d = p.data;
  // Room for about 32 bytes a record, an estimate that saves regrowing; longer records still fit.
  s.reserve(s.size() + static_cast<std::size_t>(d.NDATA) * 32);
  for (std::int32_t i = 1; i <= d.NDATA; ++i) {
    std::string rec =
        deck_number(d.value(i)) + " " + deck_number(d.y(i)) + " " + deck_number(d.x(i));
    // The first record alone has a note; the others end right after their three numbers.
    s += i == 1 ? line(rec, "VALUE Y X" + (p.data_note.empty() ? "" : ": " + p.data_note))
                : rec + "\n";
  }
  return s;
}

std::string today(std::string& warning) {
  std::time_t t = std::time(nullptr);
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && *e) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(e, &end, 10);
    const auto at = static_cast<std::time_t>(v);
    std::tm day{};
    // The tests run left to right, so gmtime_r has filled day before its year is read. 86400
    // passes and gives 1970-01-02, while 12x, -1 and an overflowing count set the warning and
    // leave t at the current time.
    if (*end != '\0' || errno == ERANGE || v < 0 || !gmtime_r(&at, &day) ||
        day.tm_year + 1900 > 9999)
      warning = "warning: SOURCE_DATE_EPOCH " + companion::always_quoted_name(e) +
                " is not a count of seconds since 1970 (up to the year 9999): ignored";
    else t = at;
  }
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace dk::deckgen
