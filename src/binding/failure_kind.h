// How a binding names a run's failure to its host language: the kind of
// condition (one name per floating-point fault, the mathematical functions,
// anything else) and the message, which is the failure report's text.
#pragma once

#include <string>

#include "base/failure.h"

namespace dk::binding {

enum class FailureKind { InvalidOperation, DivisionByZero, FloatOverflow, MathFunction, Other };

FailureKind failure_kind(const RunFailure& f);

// The report without its line ends: its lines joined by "\n", none empty.
std::string failure_message(const std::string& report);

}  // namespace dk::binding
