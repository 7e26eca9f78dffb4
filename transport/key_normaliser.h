#pragma once
// The keys of today's terminal programs as a PC terminal program sent them, for a door
// that reads a PC's bytes: Delete (127) becomes Backspace (8), Enter sent as CR LF or CR
// NUL becomes a lone CR, and the escape sequences of cursor, function and editing keys
// (CSI "ESC [ ... final" and SS3 "ESC O x") are dropped whole, so that they never reach
// a line of text. An ESC on its own is passed on once no sequence follows it in time.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tac::transport {

class KeyNormaliser {
 public:
  using Clock = std::chrono::steady_clock;

  // How long an ESC waits for the rest of a sequence: a key's sequence arrives in one
  // piece, a person types the next key much later.
  static constexpr std::chrono::milliseconds kEscapeWait{100};
  // A sequence longer than this is no key: it is dropped as far as it went.
  static constexpr size_t kLongestSequence = 32;

  // The caller's bytes as the door should see them; the start of a sequence is held.
  std::string Normalise(std::string_view typed, Clock::time_point now);

  // When a held ESC (or an unfinished sequence) is to be let go; none while nothing is held.
  std::optional<Clock::time_point> HeldUntil() const;
  // After HeldUntil: an ESC alone is passed on, an unfinished sequence dropped.
  std::string Release(Clock::time_point now);

 private:
  enum class State { kText, kEscape, kCsi, kSs3 };
  void Take(char byte, std::string& out, Clock::time_point now);

  State state_ = State::kText;
  size_t held_ = 0;  // bytes of the sequence so far
  Clock::time_point heldSince_{};
  bool afterCr_ = false;
};

}  // namespace tac::transport
