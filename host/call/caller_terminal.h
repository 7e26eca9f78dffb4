#pragma once
// The caller's terminal, in one place: which character set it shows (asked for, or found
// by a probe at the start of the call), its keys made the PC's a door reads
// (transport/key_normaliser.h), and on a UTF-8 terminal the door's CP437 translated both
// ways (caller_charset.h).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/call/caller_charset.h"
#include "transport/key_normaliser.h"
#include "transport/transport.h"

namespace tac::host {

// The caller's character set: the door's own CP437, UTF-8 (translated both ways), or
// whichever a probe at the start of the call finds (transport/charset_probe.h).
enum class CallerCharset { kCp437, kUtf8, kAuto };

struct CharsetChoice {
  bool Utf8 = false;
  bool Asked = false;      // found by the probe
  bool Ended = false;      // the caller went while the probe waited
  std::string TypedAhead;  // what the caller typed meanwhile, for the door
};

// The character set for `wanted`; for kAuto the terminal is asked, a hang-up signal on
// `cancel` ending the wait.
CharsetChoice ChooseCharset(CallerCharset wanted, transport::Transport& caller, int cancel);

class CallerTerminal {
 public:
  using Clock = transport::KeyNormaliser::Clock;

  explicit CallerTerminal(bool utf8) : utf8_(utf8) {}

  // The caller's bytes as the door's keys; the start of an escape sequence is held.
  std::string Typed(std::string_view bytes, Clock::time_point now);
  // When a held escape is to be let go, and what it gives then (see KeyNormaliser).
  std::optional<Clock::time_point> HeldUntil() const { return keys_.HeldUntil(); }
  std::string Release(Clock::time_point now);
  // The door's bytes as the caller's terminal shows them.
  std::string Shown(std::string_view bytes) const;

 private:
  std::string FromCaller(std::string keys);

  bool utf8_;
  transport::KeyNormaliser keys_;
  Utf8Caller charset_;
};

}  // namespace tac::host
