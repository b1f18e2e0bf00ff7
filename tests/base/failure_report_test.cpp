/*
 * Checks what a failure tells the user and which inputs raise one. Each failing call runs in a
 * small lambda, and the raised RunFailure comes back as a value whose number, fault kind, report
 * text and exit status can be compared. The errno mappings and the inputs that must pass are
 * called directly, without that detour.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "base/checked.h"
#include "base/failure.h"
#include "support/failures.h"

namespace dk {
namespace {

// Takes a plain function pointer, so the lambdas given to it can capture nothing. If nothing is
// raised, the test is marked failed and a default RunFailure returned, so the caller's comparison
// still has a value to read.
RunFailure caught(void (*f)()) {
  const std::optional<RunFailure> failure = test::failure_of(f);
  if (!failure) ADD_FAILURE() << "no failure raised";
  return failure.value_or(RunFailure{});
}

TEST(FailureReport, EachFormByteForByte) {
  struct Case {
    RunFailure f;
    const char* bytes;
    int status;
  };
  // The floating-point rows exit with 128 plus the last digits of their number, so M6103 gives
  // 131; the file and math function rows exit with 1.
  const Case cases[] = {
      {caught([] { fail_file(6501, FileOp::Read, "deck.dat"); }),
       "\r\nrun-time error F6501: READ(deck.dat)\r\n- end of file encountered\r\n", 1},
      {caught([] { fail_file(6415, FileOp::Open, "GRID.OUT"); }),
       "\r\nrun-time error F6415: OPEN(GRID.OUT)\r\n- file already exists\r\n", 1},
      {caught([] { fail_file(6422, FileOp::Write, "GRID.OUT"); }),
       "\r\nrun-time error F6422: WRITE(GRID.OUT)\r\n- no space left on device\r\n", 1},
      {caught([] { fail_fp(FpFault::Invalid); }),
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129},
      {caught([] { fail_fp(FpFault::DivideByZero); }),
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n", 131},
      {caught([] { fail_fp(FpFault::Overflow); }),
       "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n", 132},
      {caught([] { fail_math(MathFunc::Sqrt, MathKind::Domain); }),
       "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n", 1},
      {caught([] { fail_math(MathFunc::Cos, MathKind::TotalLoss); }),
       "\r\nrun-time error M6205: MATH\r\n- cos: TLOSS error\r\n", 1},
      {caught([] { fail_math(MathFunc::Pow, MathKind::Singularity); }),
       "\r\nrun-time error M6202: MATH\r\n- pow: SING error\r\n", 1},
      {caught([] { fail_math(MathFunc::Sin, MathKind::Overflow); }),
       "\r\nrun-time error M6203: MATH\r\n- sin: OVERFLOW error\r\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f.report(), c.bytes);
    EXPECT_EQ(c.f.exit_status(), c.status) << c.bytes;
  }
}

TEST(FailureReport, ErrnoMapsToErrorNumbers) {
  EXPECT_EQ(open_error_number(EEXIST), 6415);
  EXPECT_EQ(open_error_number(ENOENT), 6416);
  EXPECT_EQ(open_error_number(EACCES), 6414);
  EXPECT_EQ(open_error_number(EMFILE), 6417);
  EXPECT_EQ(open_error_number(ENAMETOOLONG), 6412);
  EXPECT_EQ(write_error_number(ENOSPC), 6422);
  EXPECT_EQ(write_error_number(EBADF), 6421);
}

TEST(CheckedArithmetic, TrappedConditions) {
  // 1e39 is beyond FLT_MAX, about 3.4e38, by far more than rounding could bring back.
  EXPECT_EQ(caught([] { store(ext(1e39)); }).fp, FpFault::Overflow);
  // Just above FLT_MAX but rounding to it is no overflow.
  EXPECT_EQ(store(static_cast<ext>(FLT_MAX) * (1 + ext(1e-9))), FLT_MAX);
  EXPECT_EQ(store(ext(1e-50)), 0.0f);  // underflow passes silently
  EXPECT_EQ(caught([] { divide(1, 0); }).fp, FpFault::DivideByZero);
  EXPECT_EQ(caught([] { divide(0, 0); }).fp, FpFault::Invalid);
  EXPECT_EQ(caught([] { checked_sqrt(-1); }).number, 6201);
  // -0 equals 0 in this comparison, so it shows that no domain error is raised but says nothing of
  // the sign.
  EXPECT_EQ(checked_sqrt(ext(-0.0)), 0);
  // This is 2^63, which is refused, while 2^63 - 1 below is accepted. That one goes through int64
  // because a double literal would round it up to 2^63.
  const RunFailure cos_fail = caught([] { checked_cos(ext(9223372036854775808.0)); });
  EXPECT_EQ(cos_fail.func, MathFunc::Cos);
  EXPECT_EQ(cos_fail.number, 6205);
  EXPECT_NO_THROW(checked_sin(ext(std::int64_t{9223372036854775807})));
  EXPECT_EQ(cube(-3.0f), -27);
}

}  // namespace
}  // namespace dk
