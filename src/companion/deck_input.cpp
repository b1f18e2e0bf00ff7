#include "companion/deck_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "deck/free_format.h"

namespace dk::tool {
namespace {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw ToolFailure(path + ": " + std::strerror(errno));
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
  FreeFormatReader deck(source, path);
  try {
    deck.read({&d.IOPT});
    if (d.IOPT != kCrossValidation && d.IOPT != kGridEstimation) return d;
    read_parameters(deck, d.vg, d.sp);
    if (d.IOPT == kGridEstimation) read_grid_record(deck, d.grid);
    DataRecordHolder holder;
    read_data(deck, holder, d.data, d.data_extent);
  } catch (const RunFailure& f) {
    throw ToolFailure(path + ": " + failure_line(f));
  }
  return d;
}

}  // namespace dk::tool
