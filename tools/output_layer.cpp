// The output layer: one call writes the same text to the caller and the local screen,
// with colours, clearing and positioning on both sides.
#include <string>

#include "tools/number_text.h"
#include "tools/terminal.h"

namespace tac {
namespace {

// Every sequence the toolkit sends to the caller's terminal.
constexpr std::string_view kEsc = "\x1b[";
// A cleared screen has the cursor at row 1, column 1: a VT100-style terminal leaves it
// where it was on ESC[2J alone, so the cursor is sent home as well.
constexpr std::string_view kAnsiClear = "\x1b[2J\x1b[H";
constexpr std::string_view kPlainClear = "\r\n\r\n\r\n";  // a cleared screen without ANSI
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEraseLeft = "\b \b";
constexpr std::string_view kPositionEnd = "f";
constexpr std::string_view kColourEnd = "m";
// Attribute prefix of the colour sequence by fg / 8: normal, bright, blinking, both.
constexpr std::string_view kColourPrefix[4] = {"0;", "1;", "0;5;", "1;5;"};

}  // namespace

Terminal::Terminal(SerialPort& serial, Console& console, Clock& clock)
    : serial_(serial), console_(console), clock_(clock) {
  serial_.SetSendWaiter(this);
}

Terminal::~Terminal() {
  serial_.SetSendWaiter(nullptr);
}

void Terminal::SetColour(PcColour foreground, PcColour background) {
  const int fg = ColourNumber(foreground);
  const int bg = ColourNumber(background);
  if (fg < 0 || fg > 31 || bg < 0 || bg > 7) return;
  settings.RemoteMuted = (fg == 0 && bg == 0 && !settings.AnsiOn);
  if (settings.LocalOn) console_.SetColour(foreground, background);
  if (settings.AnsiOn) {
    std::string sequence(kEsc);
    sequence += kColourPrefix[fg / 8];
    sequence += IntText(settings.AnsiColour[static_cast<size_t>(fg % 8)]);
    sequence += ';';
    sequence += IntText(static_cast<int16_t>(settings.AnsiColour[static_cast<size_t>(bg)] + 10));
    sequence += kColourEnd;
    // Sent even while muted: a black-on-black caller still needs its colour set.
    serial_.SerialSend(sequence);
  }
}

void Terminal::PutText(std::string_view text, OutputMode mode, Position at) {
  PutRemote(text, mode, at);
  PutLocal(text, mode, at);
}

void Terminal::PutRemote(std::string_view text, OutputMode mode, Position at) {
  if (settings.RemoteMuted) return;
  std::string out;
  std::string_view tail;
  switch (mode) {
    case OutputMode::kClearScreenFirst:
      out = settings.AnsiOn ? kAnsiClear : kPlainClear;
      break;
    case OutputMode::kNewLineFirst:
      out = kLineEnd;
      break;
    case OutputMode::kEraseCharFirst:
      out = kEraseLeft;
      break;
    case OutputMode::kNewLineAfter:
      tail = kLineEnd;
      break;
    default:
      break;
  }
  if (at.row != 0 && at.col != 0 && settings.AnsiOn) {
    out += kEsc;
    out += IntText(at.row);
    out += ';';
    out += IntText(at.col);
    out += kPositionEnd;
  }
  out += text;
  out += tail;
  // The whole string in one send: the serial kit keeps it together on the line.
  serial_.SerialSend(out);
}

void Terminal::PutLocal(std::string_view text, OutputMode mode, Position at) {
  if (!settings.LocalOn) return;
  switch (mode) {
    case OutputMode::kClearScreenFirst:
      console_.ClearScreen();
      break;
    case OutputMode::kNewLineFirst:
      console_.NewLine();
      break;
    case OutputMode::kEraseCharFirst:
      console_.CursorLeft();
      console_.Write(" ");
      console_.CursorLeft();
      break;
    default:
      break;
  }
  if (settings.AnsiOn && at.row >= 1 && at.row <= settings.ScreenRows && at.col >= 1 &&
      at.col <= settings.ScreenCols) {
    console_.MoveCursor(at.row, at.col);
  }
  if (!text.empty()) console_.Write(text);
  if (mode == OutputMode::kNewLineAfter) console_.NewLine();
}

}  // namespace tac
