#pragma once
// Turns the bytes a terminal (or a script on a pipe) sends into the PC's keys: one
// character for an ordinary key, code 0 and the extended code for a function or cursor
// key. It does no I/O; times are seconds on any steady clock.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tac {

struct KeySequence {
  std::string_view bytes;  // what the terminal sends
  uint8_t code;            // the PC's extended key code
};

// Every key sequence understood, from xterm, VT220, the Linux console, tmux and screen.
std::span<const KeySequence> KeySequences();

class KeyDecoder {
 public:
  // An ESC not followed by another byte within this time is the Esc key itself.
  static constexpr double kEscapeWait = 0.05;

  // `byte` (the terminal's erase character, 127 on today's terminals) reads as the PC's
  // Backspace, 8. A NUL sets nothing.
  void SetEraseKey(char byte) { erase_ = byte; }
  // Bytes that arrived at time `now`.
  void Feed(std::string_view bytes, double now);
  // No more bytes will come: an unfinished sequence stands for its ESC and what follows.
  void EndOfInput() { ended_ = true; }
  // The next key, or "" while none is complete. LF reads as Enter (13), except right
  // after a CR (a CR LF pair is one Enter); NUL bytes and unknown sequences are dropped.
  std::string Next(double now);
  // Bytes held and not yet handed out as keys.
  std::size_t Held() const { return held_.size(); }
  // Seconds from `now` until the bytes held make a key without any more arriving (a
  // lone ESC), 0 when one may be ready; negative when nothing is held.
  double SecondsToKey(double now) const;

 private:
  std::string held_;
  double lastArrival_ = 0;
  bool ended_ = false;
  bool afterCr_ = false;
  char erase_ = '\0';
};

}  // namespace tac
