#include "companion/deck_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "companion/quoting.h"
#include "deck/free_format.h"

namespace dk::tool {
namespace {

// A failure report (several CR LF lines) as one plain line.
std::string one_line(const std::string& report) {
  std::string line;
  std::size_t pos = 0;
  while (pos < report.size()) {
    std::size_t end = report.find("\r\n", pos);
    if (end == std::string::npos) end = report.size();
    std::string part = report.substr(pos, end - pos);
    if (part.rfind("- ", 0) == 0) part.erase(0, 2);
    if (!part.empty()) line += (line.empty() ? "" : ": ") + part;
    pos = end + 2;
  }
  return line;
}

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw ToolFailure(quoted_name(path) + ": " + std::strerror(errno));
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

DeckContents load_deck(const std::string& path) {
  DeckContents d;
  d.path = path;
  ReadOnlyFile file(path);
  FdSource source(file.fd());
  // The name the reader's failure reports give: quoted, as in every message.
  FreeFormatReader deck(source, quoted_name(path));
  try {
    deck.read({&d.IOPT});
    if (d.IOPT != kCrossValidation && d.IOPT != kGridEstimation) return d;
    read_parameters(deck, d.vg, d.sp);
    if (d.IOPT == kGridEstimation) read_grid_record(deck, d.grid);
    DataRecordHolder holder;
    read_data(deck, holder, d.data, d.data_extent);
  } catch (const RunFailure& f) {
    throw ToolFailure(quoted_name(path) + ": " + one_line(f.report()));
  }
  return d;
}

}  // namespace dk::tool
