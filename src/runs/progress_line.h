// The progress of a long run, as one line on standard error that is redrawn
// in place. Shown only where standard error is a terminal: anywhere else
// (a pipe, a file) not one byte of it is written. Nor when standard output
// is that same terminal: the line would be drawn over the report's last
// line, which stays open on the screen, and the report shows the progress
// anyway.
//
// The line fits the terminal's width, shortened or left out where it is
// narrow, so that it never wraps (a wrapped line cannot be redrawn in
// place). While it is on the screen, SIGINT, SIGTERM and SIGHUP erase it
// before their default action ends the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/signal_duty.h"
#include "base/sink.h"

namespace dk {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // A line for `total` points, first drawn once the run has lasted `after`,
  // begun with the name of the program that shows it.
  ProgressLine(ByteSink& err, const ByteSink& out, std::int64_t total, Clock::duration after,
               std::string program = "driftkrig");
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Erases the line: nothing of it stays behind when the loop ends, by
  // return or by a failure. The signals' actions are as they were before.
  ~ProgressLine();

  // `done` points written so far; redraws when the last drawing is old enough.
  void update(std::int64_t done);
  // Takes the line off the screen; call before anything else is written to
  // standard error. The next update draws it again.
  void erase();

 private:
  void draw(std::int64_t done, Clock::time_point now);
  void set_width(std::size_t width);

  ByteSink& err_;
  const bool shown_at_all_;
  const std::int64_t total_;
  const std::string program_;
  const Clock::time_point start_;
  const Clock::time_point first_;  // no line before this
  Clock::time_point next_;         // no redraw before this
  std::size_t width_ = 0;          // characters of the line on the screen
  SignalDuty on_signal_;           // the erasure on SIGINT, SIGTERM and SIGHUP while shown
};

// The line's text: points done of the total, points per second, time left;
// shortened to fit `columns` (leaving the last column free, where a
// terminal may wrap), empty when even the shortest form does not fit.
// `columns` 0 (not known) takes the whole text.
std::string progress_text(std::int64_t done, std::int64_t total, double seconds, int columns = 0,
                          const std::string& program = "driftkrig");

}  // namespace dk
