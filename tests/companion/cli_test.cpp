#include <gtest/gtest.h>

#include "base/failure.h"
#include "companion/cli.h"
#include "deck/free_format.h"

namespace dk::tool {
namespace {

// The program's failures are not std::exception: one that reaches the
// companion's boundary is its one report line, not "unexpected internal
// failure".
TEST(RunTool, ProgramFailureIsItsReportOnOneLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_tool("tool", []() -> int {
              parse_real("1E+999", "record");
              return 0;
            }),
            1);
  EXPECT_EQ(run_tool("tool", []() -> int { fail_refuse("NCLOSE too large"); }), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tool: run-time error F6104: READ(record): real value out of range\n"
            "tool: driftkrig: NCLOSE too large\n");
}

}  // namespace
}  // namespace dk::tool
