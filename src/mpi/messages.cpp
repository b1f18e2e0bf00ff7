/*
 * Turns the values the ranks exchange into flat byte strings and back. An encoder appends its
 * fields to an Out and moves the buffer away; the matching decoder takes them from an In in the
 * same order, and since nothing in the bytes names a field, the two must be changed together.
 * Bytes that end too soon abort the job. A block's result is not copied out whole: its texts stay
 * in the message, and only their positions are noted for later views.
 */
#include "mpi/messages.h"

#include <cstring>
#include <type_traits>

#include "mpi/comm.h"

namespace dk::mpi {
namespace {

// Fixed-size values as their bytes (every rank runs the same build), and
// texts with their length first.
class Out {
 public:
  template <class T>
  Out& put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  Out& text(std::string_view s) {
    put<std::uint64_t>(s.size());
    bytes.append(s);
    return *this;
  }
  template <class T>
  Out& array(const std::vector<T>& v) {
    put<std::uint64_t>(v.size());
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    return *this;
  }
  std::string bytes;
};

class In {
 public:
  explicit In(std::string_view b) : b_(b) {}
  template <class T>
  T get() {
    T v;
    // Copied out with memcpy because the value may start at any byte, such as right after a text
    // of odd length, where a T would be misaligned.
    std::memcpy(&v, take(sizeof v).data(), sizeof v);
    return v;
  }
  std::string_view text() { return take(get<std::uint64_t>()); }
  template <class T>
  void array(std::vector<T>& v) {
    const auto n = get<std::uint64_t>();
    // The count is tested by division because n * sizeof(T) can wrap: 2^62 floats of 4 bytes come
    // to 0, which take() would let through.
    if (n > (b_.size() - pos_) / sizeof(T)) abort_job("a message cut short");
    const std::string_view raw = take(n * sizeof(T));
    v.resize(n);
    if (n > 0) std::memcpy(v.data(), raw.data(), raw.size());
  }

 private:
  std::string_view take(std::size_t n) {
    // pos_ never passes the end, so the remainder cannot wrap, as pos_ + n could for a huge n.
    if (n > b_.size() - pos_) abort_job("a message cut short");
    const std::string_view s = b_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::string_view b_;
  std::size_t pos_ = 0;
};

void put_failure(Out& o, const RunFailure& f) {
  o.put(f.kind)
      .put(f.number)
      .put(f.op)
      .text(f.file)
      .put(f.fp)
      .put(f.func)
      .put(f.math)
      .text(f.message)
      .put(f.point);
}

RunFailure get_failure(In& in) {
  RunFailure f;
  f.kind = in.get<RunFailure::Kind>();
  f.number = in.get<int>();
  f.op = in.get<FileOp>();
  f.file = std::string(in.text());
  f.fp = in.get<FpFault>();
  f.func = in.get<MathFunc>();
  f.math = in.get<MathKind>();
  f.message = std::string(in.text());
  f.point = in.get<std::int64_t>();
  return f;
}

}  // namespace

std::string encode(const DeckPiece& p) {
  Out o;
  // got travels beside the text because the text's length alone cannot tell the end of the deck
  // from an error.
  o.put(p.got).put(p.error).text(p.bytes);
  return std::move(o.bytes);
}

DeckPiece decode_piece(std::string_view bytes) {
  In in(bytes);
  DeckPiece p;
  p.got = in.get<long>();
  p.error = in.get<int>();
  p.bytes = std::string(in.text());
  return p;
}

std::string encode(const Assignment& a) {
  Out o;
  o.put(a.block.first).put(a.block.end).put(a.settled);
  return std::move(o.bytes);
}

Assignment decode_assignment(std::string_view bytes) {
  In in(bytes);
  Assignment a;
  a.block.first = in.get<std::int64_t>();
  a.block.end = in.get<std::int64_t>();
  a.settled = in.get<std::int64_t>();
  return a;
}

std::string encode(const FileIdentity& id) {
  Out o;
  o.text(id.host).put(id.device).put(id.inode).put(id.dir_device).put(id.dir_inode).put(id.fs_type);
  return std::move(o.bytes);
}

FileIdentity decode_identity(std::string_view bytes) {
  In in(bytes);
  FileIdentity id;
  id.host = std::string(in.text());
  id.device = in.get<std::uint64_t>();
  id.inode = in.get<std::uint64_t>();
  id.dir_device = in.get<std::uint64_t>();
  id.dir_inode = in.get<std::uint64_t>();
  id.fs_type = in.get<std::int64_t>();
  return id;
}

std::string encode(const Placement& p) {
  Out o;
  // The struct goes as one image of its memory, padding included, so both sides must agree on its
  // layout and it must stay trivially copyable.
  o.put(p);
  return std::move(o.bytes);
}

Placement decode_placement(std::string_view bytes) { return In(bytes).get<Placement>(); }

std::string encode(const Written& w) {
  Out o;
  o.put(w);
  return std::move(o.bytes);
}

Written decode_written(std::string_view bytes) { return In(bytes).get<Written>(); }

std::string encode(const BlockResult& r) {
  std::string bytes;
  encode(r, bytes);
  return bytes;
}

void encode(const BlockResult& r, std::string& bytes) {
  Out o;
  // The caller's buffer is taken over, filled and handed back at the end, so its capacity can
  // serve block after block.
  o.bytes = std::move(bytes);
  o.bytes.clear();
  // One allocation at most: a block's output is large, and grown by
  // appends it would be copied over and over.
  o.bytes.reserve(256 + r.output.ends().size() * sizeof(OutputBuffer::End) +
                  r.output.report_bytes().size() + r.output.grid_bytes().size() +
                  r.output.warning_bytes().size() +
                  (r.ERROR.size() + r.VAR.size() + r.JNIFE.size()) * sizeof(float) +
                  (r.failure ? r.failure->file.size() + r.failure->message.size() : 0));
  o.put(r.first).put(r.end).put<bool>(r.failure.has_value());
  if (r.failure) put_failure(o, *r.failure);
  o.put<bool>(r.records_kept);
  // The ends go in full even when the records stay behind and their text is sent empty:
  // records_size() still needs them.
  o.array(r.output.ends())
      .text(r.output.report_bytes())
      .text(r.records_kept ? std::string_view() : r.output.grid_bytes())
      .text(r.output.warning_bytes());
  o.array(r.ERROR).array(r.VAR).array(r.JNIFE);
  bytes = std::move(o.bytes);
}

void decode_result(ArrivedResult& arrived) {
  const std::string_view bytes = arrived.message.bytes;
  In in(bytes);
  BlockResult& r = arrived.result;
  r.first = in.get<std::int64_t>();
  r.end = in.get<std::int64_t>();
  r.failure.reset();
  if (in.get<bool>()) r.failure = get_failure(in);
  r.records_kept = in.get<bool>();
  r.output.clear();
  in.array(arrived.ends);
  // Offsets rather than views, because moving the message can move the bytes of a short string.
  auto place = [&](std::string_view text) {
    return ArrivedResult::Text{static_cast<std::size_t>(text.data() - bytes.data()), text.size()};
  };
  arrived.report = place(in.text());
  arrived.grid = place(in.text());
  arrived.warnings = place(in.text());
  // Each end counts from the start of the block's text, so report ends of 10 and 25 fit a text of
  // 25 bytes, while 25 and then 10 abort. Kept records have no text here to be measured against.
  OutputBuffer::End from{0, 0, 0};
  for (const OutputBuffer::End& e : arrived.ends) {
    if (e.report < from.report || e.grid < from.grid || e.warnings < from.warnings ||
        e.report > arrived.report.size || (!r.records_kept && e.grid > arrived.grid.size) ||
        e.warnings > arrived.warnings.size)
      abort_job("a block's output out of order");
    from = e;
  }
  in.array(r.ERROR);
  in.array(r.VAR);
  in.array(r.JNIFE);
}

std::uint64_t ArrivedResult::records_size() const {
  // Ends are running totals, so the last one is the whole length, also where the records
  // themselves are elsewhere.
  const std::span<const OutputBuffer::End> e = points().ends;
  return e.empty() ? 0 : e.back().grid;
}

OutputView ArrivedResult::points() const {
  if (message.bytes.empty()) return result.output.bytes();
  const std::string_view m = message.bytes;
  return {m.substr(report.at, report.size), m.substr(grid.at, grid.size),
          m.substr(warnings.at, warnings.size), ends};
}

BlockResult failed_block(std::int64_t first, RunFailure f) {
  BlockResult r;
  // With first equal to end the block holds no points, and the failure's own point is overwritten
  // to match.
  r.first = r.end = first;
  f.point = first;
  r.failure = std::move(f);
  return r;
}

std::string encode_status(int status) {
  Out o;
  o.put(status);
  return std::move(o.bytes);
}

int decode_status(std::string_view bytes) { return In(bytes).get<int>(); }

}  // namespace dk::mpi
