#pragma once
// Puts a terminal's input into raw mode (no echo, no line editing, no signal keys, no
// output translation) for as long as it lives, and hands the settings found back on
// every way out. A descriptor that is not a terminal is left alone.
#include <termios.h>

namespace tac {

class RawInputMode {
 public:
  explicit RawInputMode(int fd);
  ~RawInputMode() { Restore(); }
  RawInputMode(const RawInputMode&) = delete;
  RawInputMode& operator=(const RawInputMode&) = delete;

  // The settings found go back (once; later calls do nothing). On a hung-up terminal the
  // call fails quietly: there is nothing left to restore.
  void Restore();
  bool active() const { return active_; }
  // The erase character of the settings found (what the Backspace key sends).
  char EraseCharacter() const { return static_cast<char>(saved_.c_cc[VERASE]); }

 private:
  int fd_;
  bool active_ = false;
  struct termios saved_ {};
};

}  // namespace tac
