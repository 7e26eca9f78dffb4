#pragma once
// The byte pump of a remote logon: the caller's end and the line's pty, with the
// caller's UTF-8 translated to and from CP437 when asked, and the local screen's pty
// copied to its log. The caller hangs up by end of input, a hang-up signal or the
// hang-up key.
#include <string>
#include <string_view>

#include "host/caller_charset.h"
#include "host/logon.h"
#include "host/pty_pair.h"

namespace tac::host {

// One round of the pump, and of any wait of a logon: at most this many milliseconds.
inline constexpr int kRoundMs = 100;

// Writes all of `bytes`. With `watchSignals`, a hang-up signal that comes while the far
// end takes nothing gives up (false), so that a stalled caller cannot hold the line.
bool WriteEverything(int fd, std::string_view bytes, bool watchSignals = false);

// Moves bytes between the caller's end and the line, and from the local screen's pty to
// its log, until the line is dropped.
class Bridge {
 public:
  Bridge(const LogonOptions& options, PtyPair& line, PtyPair& screen, int log);

  bool hungUp() const { return hungUp_; }

  // One round of at most kRoundMs.
  void Round();

  // Whatever the programs wrote before they ended still reaches the caller and the log.
  void Drain();

  // Drops the carrier: the line's master end closes and the programs see the hang-up.
  void HangUp();

 private:
  void FromCaller();
  void ToLine();
  void FromLine();
  void CopyScreen();

  int in_;
  int out_;
  bool hangUpKey_;
  bool utf8_;
  Utf8Caller charset_;
  PtyPair& line_;
  PtyPair& screen_;
  int log_;
  std::string toLine_;
  bool hungUp_ = false;
};

}  // namespace tac::host
