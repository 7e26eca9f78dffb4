#include "console/screen_painter.h"

#include "console/ansi_sequences.h"
#include "console/cp437.h"

namespace tac {

std::string ScreenPainter::Begin() {
  if (!terminal()) return "";
  drawnFg_ = model_.fg();
  drawnBg_ = model_.bg();
  std::string out(ansi::kScrollRows1To25);
  out += ansi::Attributes(drawnFg_, drawnBg_);
  out += ansi::kClearScreen;
  out += ansi::kCursorHome;
  out += ansi::kShowCursor;
  return out;
}

std::string ScreenPainter::End() {
  if (!terminal()) return model_.col() != 1 ? "\n" : "";
  std::string out(ansi::kResetAttributes);
  out += ansi::kShowCursor;
  out += ansi::kScrollWholeScreen;  // this homes the cursor: put it back
  out += ansi::CursorTo(model_.row(), model_.col());
  if (model_.col() != 1) out += ansi::kNewLine;
  drawnFg_ = drawnBg_ = -1;
  return out;
}

std::string ScreenPainter::BeginOwnScreen() {
  if (!terminal()) return Begin();
  return std::string(ansi::kAlternateScreenOn) + Begin();
}

std::string ScreenPainter::EndOwnScreen() {
  if (!terminal()) return End();
  std::string out(ansi::kResetAttributes);
  out += ansi::kShowCursor;
  out += ansi::kScrollWholeScreen;
  out += ansi::kClearScreen;
  out += ansi::kCursorHome;
  out += ansi::kAlternateScreenOff;
  drawnFg_ = drawnBg_ = -1;
  return out;
}

std::string ScreenPainter::Repaint() {
  if (!terminal()) return "";
  std::string out(ansi::kScrollRows1To25);
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    out += ansi::CursorTo(row, 1);
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell& cell = model_.At(row, col);
      if (cell.fg != drawnFg_ || cell.bg != drawnBg_) {
        drawnFg_ = cell.fg;
        drawnBg_ = cell.bg;
        out += ansi::Attributes(drawnFg_, drawnBg_);
      }
      // The last column leaves the terminal's cursor waiting there: no wrap, no scroll.
      out += DrawGlyph(cell.glyph, utf8_);
    }
  }
  drawnFg_ = model_.fg();
  drawnBg_ = model_.bg();
  out += ansi::Attributes(drawnFg_, drawnBg_);
  out += ansi::CursorTo(model_.row(), model_.col());
  out += model_.cursorVisible() ? ansi::kShowCursor : ansi::kHideCursor;
  return out;
}

std::string ScreenPainter::ClearScreen() {
  model_.Clear();
  if (!terminal()) return "";
  return std::string(ansi::kClearScreen) + std::string(ansi::kCursorHome);
}

std::string ScreenPainter::SetColour(int fg, int bg) {
  model_.SetColour(fg, bg);
  if (!terminal() || (model_.fg() == drawnFg_ && model_.bg() == drawnBg_)) return "";
  drawnFg_ = model_.fg();
  drawnBg_ = model_.bg();
  return ansi::Attributes(drawnFg_, drawnBg_);
}

std::string ScreenPainter::MoveCursor(int row, int col) {
  model_.MoveCursor(row, col);
  if (!terminal()) return "";
  return ansi::CursorTo(model_.row(), model_.col());
}

std::string ScreenPainter::ShowCursor(bool visible) {
  model_.SetCursorVisible(visible);
  if (!terminal()) return "";
  return std::string(visible ? ansi::kShowCursor : ansi::kHideCursor);
}

std::string ScreenPainter::NewLine() {
  model_.NewLine();
  return terminal() ? std::string(ansi::kNewLine) : "\n";
}

std::string ScreenPainter::CursorLeft() {
  if (model_.col() == 1) return "";
  model_.CursorLeft();
  return std::string(ansi::kBackspace);
}

std::string ScreenPainter::Write(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 7:
        model_.Write(std::string_view(&c, 1));
        if (terminal()) out += ansi::kBell;
        break;
      case 8:
        out += CursorLeft();
        break;
      case 10:
        model_.Write(std::string_view(&c, 1));
        out += terminal() ? ansi::kLineDown : std::string_view("\n");
        break;
      case 13:
        model_.Write(std::string_view(&c, 1));
        if (terminal()) out += ansi::kCarriageReturn;
        break;
      default:
        PutGlyph(out, byte);
    }
  }
  return out;
}

void ScreenPainter::PutGlyph(std::string& out, unsigned char byte) {
  const bool lastColumn = model_.col() == ScreenModel::kCols;
  char c = static_cast<char>(byte);
  model_.Write(std::string_view(&c, 1));
  out += DrawGlyph(byte, utf8_);
  // The model wraps at once; a terminal waits at column 80 for the next glyph. Going to
  // the next line now (scrolling at row 25) keeps the two the same.
  if (lastColumn) out += terminal() ? ansi::kNewLine : std::string_view("\n");
}

}  // namespace tac
