/*
 * Builds the failures that end a run and later turns them into report text and an exit status. The
 * fail_ functions fill a RunFailure and throw it, with any number already settled; report() and
 * exit_status() then read just the fields that belong to its kind and take the wording from the
 * table and switches here. The two errno mappings at the end stand apart: they choose the number
 * for a failed open or write and throw nothing themselves.
 */
#include "base/failure.h"

#include <cerrno>
#include <iterator>

namespace dk {
namespace {

struct FileErrorText {
  int number;
  const char* message;
};

// The message line of every file-operation report, one per error number.
constexpr FileErrorText kFileErrors[] = {
    {6412, "file name not accepted by the file system"},
    {6414, "access to the file denied"},
    {6415, "file already exists"},
    {6416, "file or directory not found"},
    {6417, "too many open files"},
    {6421, "write access to the file denied"},
    {6422, "no space left on device"},
    {6500, "read error reported by the operating system"},
    {6501, "end of file encountered"},
    {6100, "integer value out of range"},
    {6101, "invalid integer"},
    {6103, "invalid real"},
    {6104, "real value out of range"},
    {6302, "second # in a radix integer"},
    {6303, "radix outside 2 to 36"},
    {6502, "repeat count not positive"},
    {6503, "more than one repeat count"},
    {6504, "text or pair where a number is expected"},
};

// A linear search by number. A number without a row still gets a usable line, so a new ferr
// constant needs a row here to have its own text.
const char* file_message(int number) {
  for (const auto& e : kFileErrors)
    if (e.number == number) return e.message;
  return "file operation failed";
}

const char* op_text(FileOp op) {
  switch (op) {
    case FileOp::Open: return ": OPEN(";
    case FileOp::Read: return ": READ(";
    case FileOp::Write: return ": WRITE(";
  }
  // Reached only by a value outside the enumeration.
  return ": READ(";
}

// Each fault's number, text and exit status, keyed by the fault itself: a
// switch without a default, so a new or reordered enumerator cannot be
// mislabelled (a missing case fails to build).
struct FpText {
  int number;
  const char* what;
  int status;
};

FpText fp_text(FpFault fault) {
  switch (fault) {
    case FpFault::Invalid: return {6101, "invalid", 129};
    case FpFault::DivideByZero: return {6103, "divide by 0", 131};
    case FpFault::Overflow: return {6104, "overflow", 132};
  }
  return {6101, "invalid", 129};
}

const char* func_name(MathFunc f) {
  switch (f) {
    case MathFunc::Sqrt: return "sqrt";
    case MathFunc::Pow: return "pow";
    case MathFunc::Sin: return "sin";
    case MathFunc::Cos: return "cos";
  }
  return "sqrt";
}

// The last digit of the M62xx number.
int math_kind_digit(MathKind k) {
  switch (k) {
    case MathKind::Domain: return 1;
    case MathKind::Singularity: return 2;
    case MathKind::Overflow: return 3;
    // The digit is not the enumerator's position: TotalLoss comes fourth but gives 5, so a cast
    // cannot replace this switch.
    case MathKind::TotalLoss: return 5;
  }
  return 1;
}

const char* math_kind_text(MathKind k) {
  switch (k) {
    case MathKind::Domain: return ": DOMAIN error";
    case MathKind::Singularity: return ": SING error";
    case MathKind::Overflow: return ": OVERFLOW error";
    case MathKind::TotalLoss: return ": TLOSS error";
  }
  return ": DOMAIN error";
}

}  // namespace

// Lines end in CR LF, and a leading one sets the report off from earlier output. Number 6416 on
// opening A.DAT gives "run-time error F6416: OPEN(A.DAT)", then "- file or directory not found".
std::string RunFailure::report() const {
  std::string r = "\r\n";
  switch (kind) {
    case Kind::File:
      r += "run-time error F" + std::to_string(number) + op_text(op) + file + ")\r\n- " +
           (message.empty() ? std::string(file_message(number)) : message) + "\r\n";
      break;
    // The letter matters: 6101, 6103 and 6104 are file errors under F and floating-point faults
    // under M.
    case Kind::Fp:
      r += "run-time error M" + std::to_string(number) +
           ": MATH\r\n- floating-point error: " + fp_text(fp).what + "\r\n";
      break;
    case Kind::Math:
      r += "run-time error M" + std::to_string(number) + ": MATH\r\n- " + func_name(func) +
           math_kind_text(math) + "\r\n";
      break;
    case Kind::Refusal: r += "driftkrig: " + message + "\r\n"; break;
  }
  return r;
}

// Floating-point faults alone have their own statuses, 129, 131 or 132.
int RunFailure::exit_status() const { return kind == Kind::Fp ? fp_text(fp).status : 1; }

void fail_file(int number, FileOp op, const std::string& file, std::string message) {
  RunFailure f;
  f.kind = RunFailure::Kind::File;
  f.number = number;
  f.op = op;
  f.file = file;
  f.message = std::move(message);
  throw f;
}

void fail_fp(FpFault fault) {
  RunFailure f;
  f.kind = RunFailure::Kind::Fp;
  // The fault is kept beside its number because the text and the exit status are looked up by it.
  f.fp = fault;
  f.number = fp_text(fault).number;
  throw f;
}

void fail_math(MathFunc func, MathKind kind) {
  RunFailure f;
  f.kind = RunFailure::Kind::Math;
  f.func = func;
  f.math = kind;
  // Domain gives 6201 and TotalLoss 6205.
  f.number = 6200 + math_kind_digit(kind);
  throw f;
}

void fail_refuse(std::string message) {
  RunFailure f;
  f.kind = RunFailure::Kind::Refusal;
  f.message = std::move(message);
  throw f;
}

int open_error_number(int err) {
  // clang-format off
  switch (err) {
    case EEXIST: return ferr::kExists;
    case ENOENT: case ENOTDIR: return ferr::kNotFound;
    // A directory or a running program's file counts as denied access, not as a bad name.
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY:
      return ferr::kAccessDenied;
    case EMFILE: case ENFILE: return ferr::kTooManyOpen;
    default: return ferr::kBadName;  // ENAMETOOLONG, EINVAL, ELOOP, ...
  }
  // clang-format on
}

int write_error_number(int err) {
  // clang-format off
  switch (err) {
    // A full device, an exhausted quota and the file size limit all count as no space; any other
    // error, EIO included, becomes 6421.
    case ENOSPC: case EDQUOT: case EFBIG: return ferr::kNoSpace;
    default: return ferr::kWriteDenied;
  }
  // clang-format on
}

}  // namespace dk
