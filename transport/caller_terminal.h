#pragma once
// The caller's terminal while a remote logon runs: its input raw, as it was once the logon
// ends, and its output written without blocking.
#include <termios.h>

#include "records/file_descriptor.h"
#include "transport/byte_queue.h"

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

// The caller's output end, written without ever blocking while its file description
// stays as found: the BBS shares that description, and a flag set on it would outlive
// even a gvhost killed with SIGKILL. A socket is written with MSG_DONTWAIT; anything else
// through a description of gvhost's own (the same file opened again through
// /proc/self/fd, non-blocking); where it cannot be opened again, a write waits for poll
// to report room and is no longer than that room is sure to hold.
class CallerOutput {
 public:
  explicit CallerOutput(int fd);

  // Writes what the queue's front the output takes now. False once it is gone.
  bool Write(ByteQueue& queue);

 private:
  int fd_;
  bool socket_ = false;
  FileDescriptor own_;
};

}  // namespace tac::transport
