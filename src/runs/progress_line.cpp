#include "runs/progress_line.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <utility>
#include <unistd.h>

namespace dk {
namespace {

// A few redraws a second: enough to look alive, too few to cost anything.
constexpr auto kRedraw = std::chrono::milliseconds(250);

// The longest line drawn, whatever the terminal's width.
constexpr std::size_t kMaxWidth = 200;

// What a signal handler needs to erase the line: it can see nothing but
// static storage, so this is the one piece of state outside the line
// itself. There is one progress line at a time (the point loop's); it sets
// `fd` while its handlers are installed and `width` while it is on the
// screen, and the handler writes "\r", `width` blanks and "\r" from `kBlanks`.
struct SignalErase {
  std::atomic<int> fd{-1};
  std::atomic<std::size_t> width{0};
};
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);
SignalErase g_signal_erase;
constexpr std::array<char, kMaxWidth + 1> kBlanks = [] {
  std::array<char, kMaxWidth + 1> b{};
  b.fill(' ');
  b[0] = '\r';
  return b;
}();

constexpr int kErasedOn[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: it reads the two lock-free atomics above and the
// constant `kBlanks`, and calls write only.
void erase_on_signal(int) {
  const int fd = g_signal_erase.fd.load();
  const std::size_t width = std::min(g_signal_erase.width.load(), kMaxWidth);
  if (fd >= 0 && width > 0) {
    // Nothing to be done about a failed write on the way out.
    if (::write(fd, kBlanks.data(), width + 1) > 0) {
      [[maybe_unused]] const ssize_t rc = ::write(fd, "\r", 1);
    }
  }
}

std::string duration_text(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  char buf[48];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  return buf;
}

}  // namespace

std::string progress_text(std::int64_t done, std::int64_t total, double seconds, int columns,
                          const std::string& program) {
  const std::string d = std::to_string(done), t = std::to_string(total);
  std::string rate, left;
  if (seconds > 0 && done > 0) {
    const double r = static_cast<double>(done) / seconds;
    rate = std::to_string(static_cast<long long>(r + 0.5)) + " points/s";
    left = duration_text(static_cast<double>(total - done) / r) + " left";
  }
  const std::string head = program + ": ";
  const std::string of = d + " of " + t + " points", slash = d + "/" + t;
  // From the whole text to the shortest, each without a part of the one before.
  const std::string forms[] = {
      head + of + (rate.empty() ? "" : ", " + rate + ", " + left),
      head + of + (left.empty() ? "" : ", " + left),
      head + slash + (left.empty() ? "" : ", " + left),
      head + slash,
  };
  if (columns <= 0) return forms[0];
  const std::size_t room = std::min(static_cast<std::size_t>(columns) - 1, kMaxWidth);
  for (const std::string& f : forms)
    if (f.size() <= room) return f;
  return "";
}

ProgressLine::ProgressLine(ByteSink& err, const ByteSink& out, std::int64_t total,
                           Clock::duration after, std::string program)
    : err_(err),
      shown_at_all_(total > 0 && err.terminal() >= 0 && err.terminal() != out.terminal()),
      total_(total),
      program_(std::move(program)),
      start_(Clock::now()),
      first_(start_ + after),
      next_(first_) {
  if (!shown_at_all_ || err.descriptor() < 0) return;
  g_signal_erase.width = 0;
  g_signal_erase.fd = err.descriptor();
  // A signal that is ignored (nohup) or that someone else handles (a host's
  // own handler) stays so; one with other work of ours (temporaries to
  // remove) takes the erasure too, before that work.
  on_signal_ =
      SignalDuty(kErasedOn, SignalTakeover::FromDefault, SignalStage::Screen, erase_on_signal);
}

ProgressLine::~ProgressLine() {
  try {
    erase();
  } catch (...) {
    // Standard error is gone; nothing more can be shown on it.
  }
  on_signal_ = SignalDuty();
  if (shown_at_all_ && err_.descriptor() >= 0) g_signal_erase.fd = -1;
}

void ProgressLine::update(std::int64_t done) {
  if (!shown_at_all_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  draw(done, now);
  next_ = now + kRedraw;
}

// The signal handler erases what may be on the screen at any moment: while
// a line is drawn over a longer one, the longer width.
void ProgressLine::set_width(std::size_t width) {
  width_ = width;
  g_signal_erase.width = width;
}

void ProgressLine::draw(std::int64_t done, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string text = progress_text(done, total_, seconds, err_.terminal_columns(), program_);
  if (text.empty()) {  // too narrow for any form of it
    erase();
    return;
  }
  std::string line(1, '\r');
  line += text;
  const std::size_t width = text.size();
  if (width < width_) line.append(width_ - width, ' ');  // over the longer old one
  if (width > width_) set_width(width);
  err_.write(line);
  err_.flush();
  set_width(width);
}

void ProgressLine::erase() {
  if (width_ == 0) return;
  std::string blank = "\r";
  blank.append(width_, ' ');
  blank += '\r';
  width_ = 0;  // not again, should the write fail
  err_.write(blank);
  err_.flush();
  g_signal_erase.width = 0;
}

}  // namespace dk
