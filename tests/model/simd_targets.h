// Runs a test body once for each SIMD target that is both compiled in and
// supported by this CPU, with the run-time dispatch held to that target, so
// that a target which changed a single bit fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hwy/targets.h"

namespace dk {

template <class Body>
void for_each_simd_target(Body body) {
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(std::string("SIMD target ") + hwy::TargetName(target));
    body(target);
    if (::testing::Test::HasFatalFailure()) break;
  }
  hwy::SetSupportedTargetsForTest(0);  // back to the CPU's own choice
}

}  // namespace dk
