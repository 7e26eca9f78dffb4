#pragma once
// One numbering of failures for all four programs. The door prints it after "Error ",
// the set-up program alone on a line, the sweeper in its error report; the viewer ends
// quietly. The numbers follow the classic BASIC run-time error table sysops know.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tac {

enum FailureCode : int16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// An unexpected failure: carries the code the error report prints, and a detail for logs.
class Failure : public std::runtime_error {
 public:
  Failure(int16_t code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
  int16_t code() const { return code_; }

 private:
  int16_t code_;
};

// Maps an errno value onto the numbering above.
int16_t FailureCodeFromErrno(int error);

// The code for the exception being handled (call inside a catch block): a Failure's own
// code, out of memory for std::bad_alloc, illegal function call for anything else.
int16_t CurrentFailureCode();

// Throws a Failure for the current errno, naming what was being done and to which path.
[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path);

}  // namespace tac
