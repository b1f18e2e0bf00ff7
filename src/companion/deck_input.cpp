#include "companion/deck_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/byte_source.h"
#include "base/failure.h"
#include "companion/cli.h"
#include "companion/crs_note.h"
#include "companion/input_file.h"
#include "companion/quoting.h"
#include "deck/free_format.h"

namespace dk::companion {
namespace {

// The deck's bytes, the first ones also kept, so that the rest of IOPT's
// line can be looked at once IOPT is read: through the one descriptor, for
// a pipe or a FIFO can be read only once. Bytes read ahead for the look are
// handed to the reader afterwards.
class HeadSource final : public ByteSource {
 public:
  explicit HeadSource(ByteSource& source) : source_(source) {}

  long read(char* buf, std::size_t n) override {
    if (next_ < ahead_.size()) {
      const std::size_t take = std::min(n, ahead_.size() - next_);
      std::memcpy(buf, ahead_.data() + next_, take);
      next_ += take;
      return static_cast<long>(take);
    }
    if (ended_) return 0;
    const long got = source_.read(buf, n);
    if (got > 0 && keeping_) {
      head_.append(buf, static_cast<std::size_t>(got));
      // Blank lines before IOPT: only the last bytes, more than the reader
      // ever holds ahead of its place.
      if (head_.size() > 2 * kWindow) {
        const std::size_t drop = head_.size() - kWindow;
        head_.erase(0, drop);
        base_ += drop;
      }
    }
    return got;
  }

  // The line from byte `offset` on, without its line end, at most a few
  // kilobytes.
  std::string rest_of_line(std::uint64_t offset) {
    constexpr std::size_t kMost = 4096;
    const auto from = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(offset, base_, base_ + head_.size()) - base_);
    while (!ended_ && head_.size() < from + kMost &&
           head_.find_first_of("\r\n", from) == std::string::npos) {
      char buf[kMost];
      const long got = source_.read(buf, sizeof buf);
      if (got < 0) break;  // the reader meets the error itself
      if (got == 0) ended_ = true;
      head_.append(buf, static_cast<std::size_t>(got));
      ahead_.append(buf, static_cast<std::size_t>(got));
    }
    std::string line = head_.substr(from, kMost);
    return line.substr(0, line.find_first_of("\r\n"));
  }

  // The line after the one that holds byte `offset`, as above ("" at the
  // end of the deck or past a line of more than a few kilobytes).
  std::string next_line(std::uint64_t offset) {
    const std::uint64_t end = offset + rest_of_line(offset).size();
    auto at = [&](std::uint64_t k) {
      return k >= base_ && k - base_ < head_.size() ? head_[static_cast<std::size_t>(k - base_)]
                                                    : '\0';
    };
    std::uint64_t next = end;
    if (at(next) == '\r') ++next;
    std::string line = rest_of_line(next);  // reads on past a CR at the end of a block
    if (line.empty() && at(next) == '\n' && (next == end || at(end) == '\r')) {
      ++next;
      line = rest_of_line(next);
    }
    return next == end ? std::string() : line;
  }

  // No more looks: the first bytes are no longer kept.
  void stop_keeping() {
    keeping_ = false;
    head_.clear();
  }

 private:
  static constexpr std::size_t kWindow = 4 * kMaxLineBytes;
  ByteSource& source_;
  std::string head_;  // the bytes read so far from byte base_ on, while kept
  std::uint64_t base_ = 0;
  std::string ahead_;  // read for the look, not yet handed on
  std::size_t next_ = 0;
  bool keeping_ = true;
  bool ended_ = false;
};

// The notes beside the records: the origin on IOPT's line, the coordinate
// system on the line after the last record before the data. The bytes need
// be kept only until then.
class NoteReader final : public DeckTrace {
 public:
  NoteReader(HeadSource& source, DeckContents& d) : source_(source), d_(d) {}
  void took(DeckRecord record, FreeFormatReader::Span span) override {
    if (record == DeckRecord::Datum) return;
    if (record == DeckRecord::Iopt) {
      if (const auto o = origin_in_note(source_.rest_of_line(span.end))) d_.origin = *o;
    }
    last_ = span;
  }
  void reading(DeckRecord record) override {
    if (record != DeckRecord::Datum) return;
    d_.crs = crs_in_note(source_.next_line(last_.end));
    source_.stop_keeping();
  }

 private:
  HeadSource& source_;
  DeckContents& d_;
  FreeFormatReader::Span last_;
};

DeckContents read_deck_from(ByteSource& bytes, const std::string& path) {
  DeckContents d;
  d.path = path;
  HeadSource source(bytes);
  // The name the reader's failure reports give: quoted, as in every message.
  FreeFormatReader deck(source, quoted_name(path));
  NoteReader notes(source, d);
  DataRecordHolder holder;
  try {
    read_deck(deck, {d.IOPT, d.vg, d.sp, d.grid, holder, d.data, d.data_extent}, notes);
  } catch (const RunFailure& f) {
    throw ToolFailure(quoted_name(path) + ": " + failure_line(f));
  }
  return d;
}

}  // namespace

DeckContents load_deck(const std::string& path) {
  InputFile file(path);
  FdSource source(file.fd());
  return read_deck_from(source, path);
}

DeckContents load_deck_bytes(const std::string& path, std::string bytes) {
  StringSource source(std::move(bytes));
  return read_deck_from(source, path);
}

}  // namespace dk::companion
