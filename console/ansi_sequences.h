#pragma once
// Every control sequence the local console sends to its terminal, in one place.
#include <string>
#include <string_view>

namespace tac::ansi {

inline constexpr std::string_view kScrollRows1To25 = "\033[1;25r";  // the PC's 25 rows
inline constexpr std::string_view kScrollWholeScreen = "\033[r";
// The alternate screen, saving and restoring the cursor: what was on the terminal comes
// back when the program leaves it. A terminal without one ignores the sequences.
inline constexpr std::string_view kAlternateScreenOn = "\033[?1049h";
inline constexpr std::string_view kAlternateScreenOff = "\033[?1049l";
inline constexpr std::string_view kResetAttributes = "\033[0m";
inline constexpr std::string_view kClearScreen = "\033[2J";  // in the current background
inline constexpr std::string_view kCursorHome = "\033[H";
inline constexpr std::string_view kShowCursor = "\033[?25h";
inline constexpr std::string_view kHideCursor = "\033[?25l";
inline constexpr std::string_view kBell = "\a";
inline constexpr std::string_view kBackspace = "\b";
inline constexpr std::string_view kCarriageReturn = "\r";
inline constexpr std::string_view kNewLine = "\r\n";
// Down one row, scrolling at the bottom, column kept: a bare line feed that no output
// translation can turn into CR LF.
inline constexpr std::string_view kLineDown = "\033D";

// Cursor to row and column, both from 1.
inline std::string CursorTo(int row, int col) {
  return "\033[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A PC colour: fg 0-15 (8-15 bright), 16-31 the same blinking; bg 0-7, 8 the grey of the
// error report. Bright colours use the aixterm codes 90-97, so no terminal turns them
// into a bold font instead.
inline std::string Attributes(int fg, int bg) {
  static constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out = "\033[0";
  if (fg & 16) out += ";5";
  out += ";" + std::to_string(((fg & 8) ? 90 : 30) + kAnsiOf[fg & 7]);
  out += ";" + std::to_string(bg == 8 ? 100 : 40 + kAnsiOf[bg & 7]);
  return out + "m";
}

}  // namespace tac::ansi
