#pragma once
// The console of a local logon: the programs run on a pty of their own, joined byte for
// byte to the sysop's terminal (gvhost's standard streams). The pty has the terminal's
// size from the start and takes every new size the terminal is given (SIGWINCH), so the
// program on it is told of the change as it would be on the terminal itself. The
// sysop's terminal is raw while the logon runs; the programs' own settings of the pty do
// the rest. The end of the sysop's input, a terminal that is gone or a hang-up signal
// hangs the logon up.
#include <chrono>
#include <optional>
#include <string>

#include "host/call/pty_pair.h"
#include "records/file_descriptor.h"
#include "transport/byte_queue.h"
#include "transport/stdio_transport.h"

namespace tac::host {

class LocalConsole {
 public:
  using Clock = std::chrono::steady_clock;

  // `in` and `out` are the sysop's terminal (or whatever stands in for it).
  LocalConsole(int in, int out);

  // The pty's slave end: the programs' controlling terminal and standard streams.
  const std::string& terminal() const { return pty_.slave_path(); }

  bool hungUp() const { return hungUp_; }

  // Sleeps until something happens (a key, the programs' output, a new size, a hang-up
  // signal, `wake` becoming readable) or until `deadline`, and deals with it.
  void Round(int wake, std::optional<Clock::time_point> deadline);

  // What an ended program wrote still reaches the sysop's terminal.
  void Drain();

 private:
  void FromSysop();
  bool FromPrograms();
  void Flush();
  void OutputGone();  // the sysop's terminal is gone: its output is dropped from here on
  void FollowSize();
  // After the end of the sysop's input: the keys typed before it are left to the
  // program for a while, then the logon hangs up.
  std::optional<Clock::time_point> KeysLeftUntil(Clock::time_point now);

  transport::StdioTransport sysop_;
  PtyPair pty_;
  FileDescriptor slave_;  // held open: the pty stays up between the programs
  transport::ByteQueue keys_;
  std::optional<Clock::time_point> inputEndedAt_;
  bool shown_ = false;  // the programs have written something
  bool outputGone_ = false;
  bool hungUp_ = false;
};

}  // namespace tac::host
