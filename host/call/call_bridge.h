#pragma once
// The byte pump of a remote logon: the caller's transport and the line's pty, with the
// caller's keys made a PC's, the caller's UTF-8 translated to and from CP437 when asked,
// and the local screen's pty read into the node's call log. The caller hangs up by ending the
// connection, a hang-up signal or the hang-up key.
//
// Memory stays bounded whatever the caller sends: keys typed while kMostWaiting bytes
// already wait for the line (a door that takes none, its output stopped by the caller's
// Ctrl-S) are read and dropped, never left in the socket, where they would hold back the
// caller's hang-up; once transport::kMostAnswersWaiting wait for the caller, the caller
// is not read until the caller has taken some (a caller's own unread bytes make its
// hang-up a reset, seen at once), and once kMostWaiting wait for the caller, the line is
// not read until the caller has taken some. A caller who hangs up is seen within a round.
#include <chrono>
#include <optional>
#include <string_view>

#include "host/call/caller_terminal.h"
#include "host/call/pty_pair.h"
#include "host/logs/call_log.h"
#include "transport/byte_queue.h"
#include "transport/transport.h"

namespace tac::host {

using Clock = std::chrono::steady_clock;

inline constexpr size_t kMostWaiting = 32 * 1024;

struct BridgeOptions {
  bool HangUpKey = false;  // Ctrl-] from the caller hangs up (an interactive logon)
  bool Utf8 = false;       // the caller's terminal speaks UTF-8, not CP437
};

// Queues `bytes` for the caller and waits until they are written, the limit passes or a
// hang-up signal comes. False unless all were written.
bool SendNow(transport::Transport& caller, std::string_view bytes, std::chrono::milliseconds limit);

// What a wait for the caller's key ended with.
enum class KeyWait { kKey, kTimeUp, kGone };

// Sleeps until the caller types something (telnet commands alone are no key), the caller
// hangs up or a hang-up signal comes (left in its pipe), or until `end`. The caller's
// answers still waiting are written meanwhile.
KeyWait WaitForKey(transport::Transport& caller, Clock::time_point end);

// Reads and drops what the caller has typed ahead (a bounded amount, never waiting); false
// when the caller turns out to be gone.
bool DropTypedAhead(transport::Transport& caller);

// Moves bytes between the caller and the line, and from the local screen's pty to its
// log, until the line is dropped.
class Bridge {
 public:
  // `log` may be null: the local screen is then read and dropped.
  Bridge(transport::Transport& caller, const BridgeOptions& options, PtyPair& line, PtyPair& screen,
         CallLog* log);

  bool hungUp() const { return hungUp_; }

  // Sleeps until something happens (the caller, the line, the local screen, a hang-up
  // signal, `wake` becoming readable) or until `deadline`, and deals with it.
  void Round(int wake, std::optional<Clock::time_point> deadline);

  // Whatever the programs wrote before they ended still reaches the log and, unless the
  // line is dropped, the caller.
  void Drain();

  // What the caller typed before the bridge began (during the character-set probe),
  // taken as if it had come now.
  void TypedAhead(std::string_view bytes);

  // Drops the carrier: the line's master end closes and the programs see the hang-up.
  void HangUp();

 private:
  void FromCaller(Clock::time_point now);
  // The caller's bytes as they came: the keys up to a hang-up key, then the hang-up.
  void TakeCallerBytes(std::string_view bytes, Clock::time_point now);
  void ToLine();
  // One read of the line for the caller, of the screen for the log: false when it
  // brought nothing.
  bool FromLine();
  bool CopyScreen();
  void Typed(std::string_view keys);

  transport::Transport& caller_;
  BridgeOptions options_;
  CallerTerminal terminal_;
  PtyPair& line_;
  PtyPair& screen_;
  CallLog* log_;
  transport::ByteQueue toLine_;
  bool hungUp_ = false;
  bool droppedKeys_ = false;  // the sysop has been told
};

}  // namespace tac::host
