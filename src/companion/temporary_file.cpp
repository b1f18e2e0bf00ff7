#include "companion/temporary_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "base/write_fully.h"
#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"

namespace dk::companion {
namespace {

// Bytes of the final name's stem that the temporary's name repeats.
constexpr std::size_t kStemBytes = 16;

// The first bytes of `s`, at most `n`, not cutting a UTF-8 character.
std::string leading_bytes(const std::string& s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string random_letters(std::mt19937_64& gen) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, 'x');
  for (char& c : s) c = kLetters[gen() % (sizeof kLetters - 1)];
  return s;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& beside, const std::string& ext) {
  const std::string dir = directory_part(beside);
  const std::string stem = leading_bytes(without_extension(file_name(beside)), kStemBytes);
  std::random_device seed;
  std::mt19937_64 gen((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                      static_cast<std::uint64_t>(::getpid()));
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    const std::string candidate = dir + "." + stem + "." + random_letters(gen);
    // O_EXCL: never an existing file, nor through a link planted there.
    fd_ = ::open((candidate + ext).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      stem_ = candidate;
      path_ = candidate + ext;
      on_signal_ = RemovedOnSignal(path_);
      return;
    }
    err = errno;
  }
  throw ToolFailure(quoted_name(beside) + ": " + std::strerror(err));
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (kept_ || path_.empty()) return;
  ::unlink(path_.c_str());
  // Side files a library may have written: every name starting with the
  // temporary's stem, which the random part makes this file's own.
  const std::string dir = directory_part(stem_), prefix = file_name(stem_);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      ::unlink((dir + name).c_str());
  }
  ::closedir(d);
}

void TemporaryFile::write(std::string_view bytes, const std::string& what) {
  if (fd_ < 0) throw ToolFailure(quoted_name(what) + ": output already closed");
  const int err = write_fully(fd_, bytes.data(), bytes.size(), EIO);
  if (err != 0) throw ToolFailure(quoted_name(what) + ": " + std::strerror(err));
}

void TemporaryFile::close(const std::string& what) {
  if (fd_ < 0) return;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) throw ToolFailure(quoted_name(what) + ": " + std::strerror(errno));
}

void TemporaryFile::keep() {
  kept_ = true;
  on_signal_ = RemovedOnSignal();
}

}  // namespace dk::companion
