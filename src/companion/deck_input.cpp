#include "companion/deck_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "companion/input_file.h"
#include "companion/quoting.h"
#include "deck/free_format.h"

namespace dk::tool {
namespace {

// The rest of the line from byte `offset` on, at most a few kilobytes.
std::string rest_of_line(int fd, std::uint64_t offset) {
  char buf[4096];
  const ssize_t got = ::pread(fd, buf, sizeof buf, static_cast<off_t>(offset));
  if (got <= 0) return {};
  std::string s(buf, static_cast<std::size_t>(got));
  return s.substr(0, s.find_first_of("\r\n"));
}

}  // namespace

DeckContents load_deck(const std::string& path) {
  DeckContents d;
  d.path = path;
  InputFile file(path);
  FdSource source(file.fd());
  // The name the reader's failure reports give: quoted, as in every message.
  FreeFormatReader deck(source, quoted_name(path));
  try {
    deck.read({&d.IOPT});
    if (const auto o = origin_in_note(rest_of_line(file.fd(), deck.last_read_span().end)))
      d.origin = *o;
    if (d.IOPT != kCrossValidation && d.IOPT != kGridEstimation) return d;
    read_parameters(deck, d.vg, d.sp);
    if (d.IOPT == kGridEstimation) read_grid_record(deck, d.grid);
    DataRecordHolder holder;
    read_data(deck, holder, d.data, d.data_extent);
  } catch (const RunFailure& f) {
    throw ToolFailure(quoted_name(path) + ": " + failure_line(f));
  }
  return d;
}

}  // namespace dk::tool
