// Run-time failure reports: every way a run can end other than the normal stop.
//
// A failure is raised as a RunFailure exception where it is detected; the run
// driver catches it, closes the open files, ends an open report line and writes
// the report from the single table in failure.cpp. Nothing below the driver
// prints an error itself.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dk {

enum class FileOp { Open, Read, Write };

// Floating-point faults that end a run (the others pass silently).
enum class FpFault { Invalid, DivideByZero, Overflow };

// Failures of the mathematical functions (the kind gives the last digit of
// the error number).
enum class MathFunc { Sqrt, Pow, Sin, Cos };
enum class MathKind { Domain, Singularity, Overflow, TotalLoss };

struct RunFailure {
  enum class Kind { File, Fp, Math, Refusal };
  Kind kind = Kind::File;
  int number = 0;  // F/M error number; 0 for a refusal
  FileOp op = FileOp::Read;
  std::string file;  // file name of a file failure
  FpFault fp = FpFault::Invalid;
  MathFunc func = MathFunc::Sqrt;
  MathKind math = MathKind::Domain;
  std::string message;      // the whole message line of a refusal; for a file
                            // failure, one for a condition other than the
                            // number's usual one (empty: the usual one)
  std::int64_t point = -1;  // the target point (0, 1, ...) that raised it, in a run's point loop

  // The bytes written to standard error for this failure.
  std::string report() const;
  int exit_status() const;
};

[[noreturn]] void fail_file(int number, FileOp op, const std::string& file,
                            std::string message = {});
[[noreturn]] void fail_fp(FpFault fault);
[[noreturn]] void fail_math(MathFunc func, MathKind kind);
// A deck or environment this program refuses outright (exit status 1); the
// message is one plain line without line end.
[[noreturn]] void fail_refuse(std::string message);

// File-operation error numbers used across the program.
namespace ferr {
inline constexpr int kBadName = 6412;
inline constexpr int kAccessDenied = 6414;
inline constexpr int kExists = 6415;
inline constexpr int kNotFound = 6416;
inline constexpr int kTooManyOpen = 6417;
inline constexpr int kWriteDenied = 6421;
inline constexpr int kNoSpace = 6422;
inline constexpr int kReadError = 6500;
inline constexpr int kEndOfFile = 6501;
inline constexpr int kIntRange = 6100;
inline constexpr int kIntInvalid = 6101;
inline constexpr int kRealInvalid = 6103;
inline constexpr int kRealRange = 6104;
inline constexpr int kRadixSecondHash = 6302;
inline constexpr int kRadixRange = 6303;
inline constexpr int kRepeatNotPositive = 6502;
inline constexpr int kRepeatTwice = 6503;
inline constexpr int kTextOrPair = 6504;
}  // namespace ferr

// The error number of a failed open(2) or write(2), from errno.
int open_error_number(int err);
int write_error_number(int err);

}  // namespace dk
