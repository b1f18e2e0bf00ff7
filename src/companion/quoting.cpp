#include "companion/quoting.h"

#include <cstdint>

namespace dk::companion {
namespace {

// One character of the name: a byte, or a whole UTF-8 sequence.
struct Unit {
  std::string_view bytes;
  bool printable = true;   // shown as it is
  bool quote = false;      // the name needs quotes for it
  bool in_double = false;  // as safe in "..." as in '...', for the names with a '
  char escape = 0;         // for \n, \t, ...: the letter; 0 for octal
};

// The length of the valid UTF-8 sequence at s[i] whose character a UTF-8
// terminal prints (U+00A0 and above), or 0.
std::size_t printable_utf8(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (c & 0x3F);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0xA0) return 0;
  return n;
}

Unit unit_at(std::string_view s, std::size_t i) {
  Unit u;
  const char c = s[i];
  u.bytes = s.substr(i, 1);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    u.in_double = true;
    return u;
  }
  // clang-format off
  switch (c) {
    case '%': case '+': case ',': case '-': case '.': case '/': case ':': case ']': case '_':
    case '@':
      u.in_double = true;
      return u;
    case ' ': case '\'':
      u.quote = u.in_double = true;
      return u;
    case '#': case '~':  // special at the start only
      u.quote = i == 0;
      return u;
    case '{': case '}':  // special alone only
      u.quote = s.size() == 1;
      return u;
    case '!': case '"': case '$': case '&': case '(': case ')': case '*': case ';': case '<':
    case '=': case '>': case '?': case '[': case '\\': case '^': case '`': case '|':
      u.quote = true;
      return u;
    case '\a': u.escape = 'a'; break;
    case '\b': u.escape = 'b'; break;
    case '\f': u.escape = 'f'; break;
    case '\n': u.escape = 'n'; break;
    case '\r': u.escape = 'r'; break;
    case '\t': u.escape = 't'; break;
    case '\v': u.escape = 'v'; break;
    default:
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (const std::size_t n = printable_utf8(s, i)) {
          u.bytes = s.substr(i, n);
          u.in_double = true;
          return u;
        }
      }
      break;
  }
  // clang-format on
  u.printable = false;
  u.quote = true;
  return u;
}

void append_escape(std::string& out, const Unit& u) {
  out += '\\';
  if (u.escape) {
    out += u.escape;
    return;
  }
  const auto b = static_cast<unsigned char>(u.bytes[0]);
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

std::string quote(std::string_view s, bool always) {
  bool need = always || s.empty(), single = false, all_in_double = true;
  for (std::size_t i = 0; i < s.size();) {
    const Unit u = unit_at(s, i);
    need |= u.quote;
    single |= u.bytes[0] == '\'';
    all_in_double &= u.in_double;
    i += u.bytes.size();
  }
  if (!need) return std::string(s);
  // A name whose only troubles are single quotes and blanks reads best in
  // double quotes.
  if (single && all_in_double) return '"' + std::string(s) + '"';
  std::string out = "'";
  bool in_escape = false;  // inside $'...'
  for (std::size_t i = 0; i < s.size();) {
    const Unit u = unit_at(s, i);
    i += u.bytes.size();
    if (!u.printable) {
      if (!in_escape) out += "'$'";
      in_escape = true;
      append_escape(out, u);
    } else if (u.bytes[0] == '\'') {
      out += "'\\''";
      in_escape = false;
    } else {
      if (in_escape) out += "''";
      in_escape = false;
      out += u.bytes;
    }
  }
  return out + "'";
}

}  // namespace

std::string quoted_name(std::string_view name) { return quote(name, false); }

std::string always_quoted_name(std::string_view name) { return quote(name, true); }

std::string printable_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Unit u = unit_at(text, i);
    if (!u.printable) return quote(text, true);
    i += u.bytes.size();
  }
  return std::string(text);
}

}  // namespace dk::companion
