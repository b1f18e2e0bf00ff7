#include <gtest/gtest.h>

#include "base/failure.h"
#include "companion/cli.h"
#include "deck/free_format.h"

namespace dk::companion {
namespace {

// The program's failures are not std::exception: one that reaches the
// companion's boundary is its one report line, not "unexpected internal
// failure".
TEST(RunTool, ProgramFailureIsItsReportOnOneLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_tool("tool",
                     []() -> int {
                       parse_real("1E+999", "record");
                       return 0;
                     }),
            1);
  EXPECT_EQ(run_tool("tool", []() -> int { fail_refuse("NCLOSE too large"); }), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tool: run-time error F6104: READ(record): real value out of range\n"
            "tool: driftkrig: NCLOSE too large\n");
}

std::string help_for_test() { return "Usage: tool DECK\n"; }

// The prologue: help before version, and nothing written (false) without
// either, so that the command goes on.
TEST(WroteHelpOrVersion, HelpFirstThenVersionElseNothing) {
  struct Case {
    bool help, version, wrote;
    std::string out;
  };
  for (const Case& c :
       {Case{true, true, true, "Usage: tool DECK\n"}, Case{false, true, true, version_text("tool")},
        Case{false, false, false, ""}}) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(wrote_help_or_version("tool", c.help, c.version, help_for_test), c.wrote);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
  }
  EXPECT_EQ(version_text("tool"), "tool (driftkrig) " + version_number() + "\n");
}

}  // namespace
}  // namespace dk::companion
