#include "base/standard_streams.h"

#include <cerrno>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

namespace dk {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// /dev/null on exactly `fd`, whichever lower descriptors are closed too.
void open_null_on(int fd) {
  const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
  if (null < 0 || null == fd) return;
  ::dup2(null, fd);
  ::close(null);
}

}  // namespace

int secure_standard_streams() {
  const bool out_open = is_open(1);
  for (const int fd : {0, 2})
    if (!is_open(fd)) open_null_on(fd);
  return out_open ? 0 : EBADF;
}

}  // namespace dk
