#pragma once
// The caller's terminal while a remote logon runs: its input raw and its output end
// non-blocking, both as they were once the logon ends.
#include <termios.h>

namespace tac::transport {

// The terminal of the caller, raw while the logon runs, as it was afterwards. Unlike
// RawInputMode it sets the whole line raw (cfmakeraw), eight data bits and no parity
// included, so that CP437 bytes pass both ways. A descriptor that is not a terminal is
// left alone.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// The caller's output end made non-blocking while the line runs, so that no write to a
// caller who takes nothing blocks the pump; the old flags come back afterwards.
class NonBlocking {
 public:
  explicit NonBlocking(int fd);
  ~NonBlocking();
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
  bool active_ = false;
};

}  // namespace tac::transport
