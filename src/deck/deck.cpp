#include "deck/deck.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "base/failure.h"

namespace dk {

std::string trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string deck_name_from_argument(std::string_view arg) {
  // Cut before trimming: leading blanks count toward the 79, so 79 blanks and then a name give "".
  return trim_blanks(arg.substr(0, kMaxDeckName));
}

namespace {
bool refused(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == EISDIR || err == ETXTBSY;
}
}  // namespace

int open_deck(const std::string& name) {
  // A name with a NUL byte cannot reach the file system intact.
  if (name.find('\0') != std::string::npos) fail_file(ferr::kBadName, FileOp::Open, name);
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kMode = 0644;
  // An existing deck is only read: opened for writing too, a FIFO or a pipe
  // would have the program as a writer of its own, and never end. The
  // fall-backs below are for a name that names no file (created empty) and
  // for a deck that cannot be read, each met as before.
  int fd = ::open(name.c_str(), O_RDONLY | kFlags);
  if (fd >= 0) return fd;
  fd = ::open(name.c_str(), O_RDWR | O_CREAT | kFlags, kMode);
  if (fd < 0 && refused(errno)) fd = ::open(name.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && refused(errno)) fd = ::open(name.c_str(), O_WRONLY | O_CREAT | kFlags, kMode);
  if (fd < 0) fail_file(open_error_number(errno), FileOp::Open, name);
  return fd;
}

}  // namespace dk
