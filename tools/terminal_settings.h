#pragma once
// The settings and state the whole toolkit reads: filled by a program's start-up
// (the door, the viewer), the toolkit state written only by the toolkit. All zero or
// empty when a program starts.
#include <array>
#include <cstdint>
#include <string>

namespace tac {

struct TerminalSettings {
  bool AnsiOn = false;     // the caller's terminal takes ANSI sequences
  bool LocalOn = false;    // output is also shown on the local screen
  bool LocalMode = false;  // a local session, no serial port, the carrier is never lost
  std::array<int16_t, 8> AnsiColour{};  // ANSI foreground code of colours 0-7
  int32_t SessionEnd = 0;               // minute after which the session's time is up
  bool EchoOn = false;                  // InputLine echoes what is typed
  int16_t HotKey = 0;      // extended code of the local key that ends the program at once
  int16_t IdleLimit = 0;   // idle minutes allowed in the toolkit's waits, 0 = no limit
  int16_t ScreenRows = 0;  // rows of the local screen PutLocal may position to
  int16_t ScreenCols = 0;  // columns of the local screen PutLocal may position to

  bool RemoteMuted = false;  // PutRemote sends nothing (black on black without ANSI)
  int16_t IdleCount = 0;     // idle minutes counted so far
  std::string CarryOver;     // start of the next line after a word wrap
  int32_t LastMinute = 0;    // minute seen by the previous MinuteTick
};

// ANSI foreground codes of the PC colours 0-7: black, blue, green, cyan, red, magenta,
// brown, white.
inline constexpr std::array<int16_t, 8> kPcAnsiColours = {30, 34, 32, 36, 31, 35, 33, 37};

}  // namespace tac
