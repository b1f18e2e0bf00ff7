#include "runs/progress_line.h"

#include <cstdio>

namespace dk {
namespace {

// A few redraws a second: enough to look alive, too few to cost anything.
constexpr auto kRedraw = std::chrono::milliseconds(250);

std::string duration_text(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  char buf[48];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  return buf;
}

}  // namespace

std::string progress_text(std::int64_t done, std::int64_t total, double seconds) {
  std::string t = "driftkrig: ";
  t += std::to_string(done);
  t += " of ";
  t += std::to_string(total);
  t += " points";
  if (seconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    t += ", ";
    t += std::to_string(static_cast<long long>(rate + 0.5));
    t += " points/s, ";
    t += duration_text(static_cast<double>(total - done) / rate);
    t += " left";
  }
  return t;
}

ProgressLine::ProgressLine(ByteSink& err, const ByteSink& out, std::int64_t total,
                           Clock::duration after)
    : err_(err),
      shown_at_all_(total > 0 && err.terminal() >= 0 && err.terminal() != out.terminal()),
      total_(total),
      start_(Clock::now()),
      first_(start_ + after),
      next_(first_) {}

ProgressLine::~ProgressLine() {
  try {
    erase();
  } catch (...) {
    // Standard error is gone; nothing more can be shown on it.
  }
}

void ProgressLine::update(std::int64_t done) {
  if (!shown_at_all_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  draw(done, now);
  next_ = now + kRedraw;
}

void ProgressLine::draw(std::int64_t done, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line(1, '\r');
  line += progress_text(done, total_, seconds);
  const std::size_t width = line.size() - 1;
  if (width < width_) line.append(width_ - width, ' ');  // over the longer old one
  err_.write(line);
  err_.flush();
  width_ = width;
}

void ProgressLine::erase() {
  if (width_ == 0) return;
  std::string blank = "\r";
  blank.append(width_, ' ');
  blank += '\r';
  width_ = 0;
  err_.write(blank);
  err_.flush();
}

}  // namespace dk
