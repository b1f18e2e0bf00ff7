/*
 * Swaps the text of up to three parameter records in a deck held in memory and returns the new
 * bytes, or throws ToolFailure. One pass over the deck finds the byte span of each record, the new
 * texts are spliced into those spans, and a second pass reads the result. Its values must equal
 * those obtained by reading the new texts on their own.
 */
#include "variogram/deck_rewrite.h"

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "deck/free_format.h"
#include "deck/readers.h"

namespace dk::variogram {
namespace {

// Filled from a whole deck or from the new texts alone; in the second case the spans are never
// set, so only the values can be used.
struct RecordsRead {
  float vg[5] = {};
  std::int32_t NCLOSE = 0;
  float RADIUS = 0;
  std::int32_t ISTAT = 0;
  FreeFormatReader::Span vg_span, search_span, istat_span;
};

// Where the parameter records lie, and NCLOSE as written (the reader caps
// and raises it after this read).
struct RecordPlaces : DeckTrace {
  RecordPlaces(RecordsRead& r, const SearchParams& sp) : r(r), sp(sp) {}
  void took(DeckRecord record, FreeFormatReader::Span span) override {
    if (record == DeckRecord::Variogram) r.vg_span = span;
    // NCLOSE has to be copied at this moment: taken after read_parameters, like RADIUS, it could
    // be the adjusted number and fail the comparison with read_alone.
    if (record == DeckRecord::Search) r.search_span = span, r.NCLOSE = sp.NCLOSE;
    if (record == DeckRecord::Istat) r.istat_span = span;
  }
  RecordsRead& r;
  const SearchParams& sp;
};

// IOPT, the variogram record and the search record, as the program reads them.
RecordsRead read_records(const std::string& bytes, const std::string& name) {
  RecordsRead r;
  StringSource source(bytes);
  FreeFormatReader reader(source, name);
  std::int32_t iopt = 0;
  VariogramRecord vg;
  SearchParams sp;
  RecordPlaces places(r, sp);
  try {
    // The value is not used, but reading it moves the reader on to the variogram record.
    reader.read({&iopt});
    read_parameters(reader, vg, sp, &places);
  } catch (const RunFailure&) {
    throw companion::ToolFailure(name + ": the deck changed while it was read");
  }
  // Same order as in read_alone, because the two arrays are compared index by index.
  r.vg[0] = vg.NUGGET, r.vg[1] = vg.SILL, r.vg[2] = vg.RANGE, r.vg[3] = vg.ANGLE,
  r.vg[4] = vg.RATIO;
  r.RADIUS = sp.RADIUS;
  r.ISTAT = sp.ISTAT;
  return r;
}

// The printed values read on their own, as the deck's reader takes them.
RecordsRead read_alone(const std::string& record, const std::string& search,
                       const std::string& istat, const std::string& name) {
  RecordsRead r;
  StringSource alone(record + "\n" + search + "\n" + istat + "\n");
  FreeFormatReader reader(alone, name);
  try {
    reader.read({&r.vg[0], &r.vg[1], &r.vg[2], &r.vg[3], &r.vg[4]});
    // A record left out keeps its zeros here, and rewrite_records does not compare it.
    if (!search.empty()) reader.read({&r.NCLOSE, &r.RADIUS});
    if (!istat.empty()) reader.read({&r.ISTAT});
  } catch (const RunFailure& f) {
    throw companion::ToolFailure(
        name + ": the new records do not read back: " + companion::failure_line(f));
  }
  return r;
}

// The span is half-open: with bytes "1 2 3\n", span 0 to 5 and text "4 5", the result is "4 5\n".
std::string replaced(const std::string& bytes, const FreeFormatReader::Span& span,
                     const std::string& text) {
  return bytes.substr(0, span.begin) + text + bytes.substr(span.end);
}

}  // namespace

// `search` or `istat` empty: that record stays as it is.
std::string rewrite_records(const std::string& deck_bytes, const std::string& deck_name,
                            const std::string& record, const std::string& search,
                            const std::string& istat) {
  const RecordsRead old = read_records(deck_bytes, deck_name);
  // All spans are offsets into the original bytes. Were the variogram record replaced first and
  // grew by 3 bytes, search_span would point 3 bytes too early.
  std::string out = deck_bytes;
  // The later ones first.
  if (!istat.empty()) out = replaced(out, old.istat_span, istat);
  if (!search.empty()) out = replaced(out, old.search_span, search);
  out = replaced(out, old.vg_span, record);
  // The new records must read back as printed.
  const RecordsRead now = read_records(out, deck_name);
  const RecordsRead want = read_alone(record, search, istat, deck_name);
  bool same = true;
  // Exact equality works because both sides are parsed from the same text; a NaN equals nothing
  // and so ends in the failure below.
  for (int k = 0; k < 5; ++k) same = same && now.vg[k] == want.vg[k];
  if (!search.empty()) same = same && now.NCLOSE == want.NCLOSE && now.RADIUS == want.RADIUS;
  if (!istat.empty()) same = same && now.ISTAT == want.ISTAT;
  if (!same)
    throw companion::ToolFailure(deck_name + ": the new record does not read back as written");
  return out;
}

std::string rewrite_variogram_record(const std::string& deck_bytes, const std::string& deck_name,
                                     const std::string& record) {
  return rewrite_records(deck_bytes, deck_name, record, "", "");
}

std::string rewrite_model_records(const std::string& deck_bytes, const std::string& deck_name,
                                  const std::string& record, const std::string& search) {
  return rewrite_records(deck_bytes, deck_name, record, search, "");
}

}  // namespace dk::variogram
