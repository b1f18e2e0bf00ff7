#include "deck/free_format.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "base/failure.h"

namespace dk {
namespace {

constexpr char kSub = 0x1A;  // end-of-file mark of old text files
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kMaxRealText = 100;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool ends_value(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\r' || c == '\n';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool opens_text_or_pair(std::string_view v) { return !v.empty() && (v[0] == '\'' || v[0] == '('); }

[[noreturn]] void bad(int number, const std::string& deck) {
  fail_file(number, FileOp::Read, deck);
}

// Value of a digit in radices up to 36, or 99.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// strtod in the "C" locale whatever the process locale is, so that the
// decimal point is always '.'.
double c_strtod(const char* text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale ? strtod_l(text, nullptr, c_locale) : std::strtod(text, nullptr);
}

}  // namespace

// Optional sign, then decimal digits, r#digits (radix r in 2..36) or #digits
// (radix 16). The form is checked left to right, so the first offending
// character decides among 6101, 6303 and 6302; only a value of valid form is
// then checked for the 32-bit range (6100).
std::int32_t parse_integer(std::string_view text, const std::string& deck) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int radix = 10;
  const std::size_t hash = text.find('#', i);
  if (hash != std::string_view::npos) {
    if (hash == i) {
      radix = 16;
    } else {
      int r = 0;
      for (std::size_t k = i; k < hash; ++k) {
        if (!is_digit(text[k])) bad(ferr::kIntInvalid, deck);
        r = r * 10 + (text[k] - '0');
        if (r > 36) r = 37;  // out of range already; keep it small
      }
      if (r < 2 || r > 36) bad(ferr::kRadixRange, deck);
      radix = r;
    }
    i = hash + 1;
  }
  if (i >= text.size()) bad(ferr::kIntInvalid, deck);  // no digits
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t v = 0;
  bool too_big = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '#') bad(ferr::kRadixSecondHash, deck);
    const int d = digit_value(text[i]);
    if (d >= radix) bad(ferr::kIntInvalid, deck);
    if (!too_big) {
      v = v * radix + d;
      if (v > limit) too_big = true;
    }
  }
  if (too_big) bad(ferr::kIntRange, deck);
  return static_cast<std::int32_t>(negative ? -v : v);
}

// Optional sign, digits with an optional decimal point (at least one digit),
// an optional exponent: E or D (either case) and an optionally signed
// integer, or a sign and an integer. Converted in double, then to float.
float parse_real(std::string_view text, const std::string& deck) {
  if (text.size() > kMaxRealText) bad(ferr::kRealInvalid, deck);
  // Rebuilt as [sign]digits[.digits][e[sign]digits], the only form handed
  // to strtod, so that none of its extensions (inf, nan, hex) can get in.
  char norm[kMaxRealText + 2];
  std::size_t n = 0;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) norm[n++] = text[i++];
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    norm[n++] = text[i];
  }
  if (!digits) bad(ferr::kRealInvalid, deck);
  if (i < text.size()) {
    const char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') bad(ferr::kRealInvalid, deck);
    norm[n++] = 'e';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) norm[n++] = text[i++];
    if (i >= text.size()) bad(ferr::kRealInvalid, deck);
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) bad(ferr::kRealInvalid, deck);
      norm[n++] = text[i];
    }
  }
  norm[n] = '\0';
  // Correctly rounded to double; an underflow gives a denormal or zero,
  // silently, and an overflow infinity, caught below.
  const double d = c_strtod(norm);
  if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) bad(ferr::kRealRange, deck);
  return static_cast<float>(d);
}

FreeFormatReader::FreeFormatReader(ByteSource& source, std::string deck_name)
    : source_(source), name_(std::move(deck_name)), buf_(kChunk) {}

// Read more of the deck behind what is buffered; false at its end.
bool FreeFormatReader::load_more() {
  if (source_done_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    dropped_ += pos_;
    len_ -= pos_;
    pos_ = 0;
  }
  // Only a run of 0x1A bytes is held while more is read; let it grow.
  if (buf_.size() - len_ < kChunk / 2) buf_.resize(buf_.size() * 2);
  const long got = source_.read(buf_.data() + len_, buf_.size() - len_);
  if (got < 0) bad(ferr::kReadError, name_);
  if (got == 0) {
    source_done_ = true;
    return false;
  }
  len_ += static_cast<std::size_t>(got);
  return true;
}

// The next byte, or kEnd.
inline int FreeFormatReader::peek() {
  if (pos_ < len_ && (buf_[pos_] != kSub || plain_subs_ > 0))
    return static_cast<unsigned char>(buf_[pos_]);
  return peek_slow();
}

// At the end of the buffer or at a 0x1A byte not yet known to be ordinary:
// a run of 0x1A bytes with nothing after it is the end of the deck.
int FreeFormatReader::peek_slow() {
  if (end_seen_) return kEnd;
  if (pos_ == len_ && !load_more()) {
    end_seen_ = true;
    return kEnd;
  }
  if (buf_[pos_] != kSub) return static_cast<unsigned char>(buf_[pos_]);
  std::size_t ahead = 0;  // 0x1A bytes seen from pos_ on
  for (;;) {
    while (pos_ + ahead < len_ && buf_[pos_ + ahead] == kSub) ++ahead;
    if (pos_ + ahead < len_) {
      plain_subs_ = ahead;
      return static_cast<unsigned char>(kSub);
    }
    if (line_bytes_ + ahead > kMaxLineBytes) line_too_long();
    if (!load_more()) {
      end_seen_ = true;
      return kEnd;
    }
  }
}

void FreeFormatReader::line_too_long() const {
  fail_file(ferr::kReadError, FileOp::Read, name_,
            "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
}

// Past the byte that peek() returned.
inline void FreeFormatReader::advance() {
  mid_line_ = buf_[pos_] != '\n';
  if (!mid_line_) line_bytes_ = 0;
  else if (++line_bytes_ > kMaxLineBytes) line_too_long();
  ++pos_;
  if (plain_subs_ > 0) --plain_subs_;
}

void FreeFormatReader::skip_rest_of_line() {
  for (int c = peek(); c != kEnd; c = peek()) {
    advance();
    if (c == '\n') break;
  }
}

void FreeFormatReader::assign(const Target& t, std::string_view text) {
  if (auto* i = std::get_if<std::int32_t*>(&t)) **i = parse_integer(text, name_);
  else *std::get<float*>(t) = parse_real(text, name_);
}

bool FreeFormatReader::read(std::initializer_list<Target> targets, bool end_branch) {
  const Target* next = targets.begin();
  const Target* const last = targets.end();
  // Set while the last value was ended by a blank or a line end and no comma
  // has come since: a comma now belongs to that separator. Blanks and line
  // ends seen while a value is sought do not change it.
  bool comma_joins = false;
  bool first = true;

  while (next != last) {
    int c = peek();
    for (;; c = peek()) {
      if (c == kEnd) {
        if (end_branch) return false;
        bad(ferr::kEndOfFile, name_);
      }
      if (is_blank(c) || c == '\n') advance();
      else if (c == '\r') skip_rest_of_line();  // ends the values of its line
      else break;
    }
    if (first) {
      span_.begin = offset();
      first = false;
    }
    if (c == ',') {
      advance();
      span_.end = offset();
      if (comma_joins) comma_joins = false;
      else ++next;  // null value
      continue;
    }
    if (c == '/') {
      advance();
      span_.end = offset();
      break;
    }
    if (c == '\'' || c == '(') bad(ferr::kTextOrPair, name_);

    value_.clear();
    while (c != kEnd && !ends_value(c)) {
      value_.push_back(static_cast<char>(c));
      advance();
      c = peek();
    }
    span_.end = offset();
    // Consume what ended the value.
    comma_joins = false;
    bool slash = false;
    if (c == ',') {
      advance();
    } else if (c == '/') {
      advance();
      span_.end = offset();
      slash = true;
    } else if (c == '\r') {
      skip_rest_of_line();
      comma_joins = true;
    } else if (c != kEnd) {  // blank, tab or line feed
      advance();
      comma_joins = true;
    }

    const std::string_view text(value_);
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos) {
      assign(*next++, text);
    } else {
      // r*v or r*: the count first, then the rest, left to right. An empty
      // count ("*5") is not an integer.
      const std::int32_t r = parse_integer(text.substr(0, star), name_);
      if (r < 1) bad(ferr::kRepeatNotPositive, name_);
      const std::string_view rest = text.substr(star + 1);
      if (rest.find('*') != std::string_view::npos) bad(ferr::kRepeatTwice, name_);
      if (opens_text_or_pair(rest)) bad(ferr::kTextOrPair, name_);
      // "r*" alone gives r null values; repeats beyond the targets are dropped.
      for (std::int32_t k = 0; k < r && next != last; ++k, ++next)
        if (!rest.empty()) assign(*next, rest);
    }
    if (slash) break;
  }
  // Targets served, or a slash: the rest of the line is not read, unless the
  // last value ended the line already.
  if (mid_line_) skip_rest_of_line();
  return true;
}

}  // namespace dk
