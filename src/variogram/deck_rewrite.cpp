#include "variogram/deck_rewrite.h"

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "deck/free_format.h"

namespace dk::vario {
namespace {

struct RecordRead {
  float values[5] = {};
  FreeFormatReader::Span span;
};

// IOPT, then the variogram record, as the program reads them.
RecordRead read_record(const std::string& bytes, const std::string& name) {
  RecordRead r;
  StringSource source(bytes);
  FreeFormatReader reader(source, name);
  std::int32_t iopt = 0;
  try {
    reader.read({&iopt});
    reader.read({&r.values[0], &r.values[1], &r.values[2], &r.values[3], &r.values[4]});
  } catch (const RunFailure&) {
    throw tool::ToolFailure(name + ": the deck changed while it was read");
  }
  r.span = reader.last_read_span();
  return r;
}

}  // namespace

std::string rewrite_variogram_record(const std::string& deck_bytes, const std::string& deck_name,
                                     const std::string& record) {
  const RecordRead old = read_record(deck_bytes, deck_name);
  std::string out = deck_bytes.substr(0, old.span.begin) + record +
                    deck_bytes.substr(old.span.end);
  // The new record must read back as printed: parse the printed values on
  // their own and compare with what the reader takes from the new deck.
  const RecordRead now = read_record(out, deck_name);
  StringSource alone(record + "\n");
  FreeFormatReader reader(alone, deck_name);
  float want[5] = {};
  reader.read({&want[0], &want[1], &want[2], &want[3], &want[4]});
  for (int k = 0; k < 5; ++k)
    if (!(now.values[k] == want[k]))
      throw tool::ToolFailure(deck_name + ": the new record does not read back as written");
  return out;
}

}  // namespace dk::vario
