/*
 * Maps a failure to the condition a host raises, and flattens the report text for its message.
 */
#include "binding/failure_kind.h"

namespace dk::binding {

FailureKind failure_kind(const RunFailure& f) {
  switch (f.kind) {
    case RunFailure::Kind::Fp:
      switch (f.fp) {
        case FpFault::Invalid: return FailureKind::InvalidOperation;
        case FpFault::DivideByZero: return FailureKind::DivisionByZero;
        case FpFault::Overflow: return FailureKind::FloatOverflow;
      }
      // A fault outside the three named ends as Other, like file errors and refusals.
      break;
    case RunFailure::Kind::Math: return FailureKind::MathFunction;
    case RunFailure::Kind::File: return FailureKind::Other;
    case RunFailure::Kind::Refusal: return FailureKind::Other;
  }
  return FailureKind::Other;
}

std::string failure_message(const std::string& report) {
  std::string out, line;
  auto flush = [&] {
    // The LF of a CR LF pair finds the line already empty, so a pair yields one break at most and
    // blank lines vanish.
    if (line.empty()) return;
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  for (char c : report) {
    if (c == '\r' || c == '\n') flush();
    else line += c;
  }
  flush();
  return out;
}

}  // namespace dk::binding
