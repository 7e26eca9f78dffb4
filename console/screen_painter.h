#pragma once
// Keeps a terminal's picture equal to the screen model: every console operation updates
// the model and hands back the bytes that make the terminal follow. It does no I/O.
//
// On a terminal the picture is drawn with ANSI sequences inside a scroll region of rows
// 1-25, so a bigger terminal shows the same 25 x 80 screen. Into a pipe or a file only
// the text goes: glyphs, a newline for each new line (and for a wrap at column 80), a
// backspace for a step left; colours, positioning, clearing and bells are left out, so
// the output reads cleanly as a log.
#include <string>
#include <string_view>

#include "console/screen_model.h"

namespace tac {

class ScreenPainter {
 public:
  enum class Target { kTerminal, kPlainText };

  // `utf8`: CP437 glyphs go out as UTF-8; otherwise bytes above 127 go out as they are.
  ScreenPainter(Target target, bool utf8) : target_(target), utf8_(utf8) {}

  const ScreenModel& Screen() const { return model_; }
  Target target() const { return target_; }

  // A blank screen in white on black, the cursor at the top left.
  std::string Begin();
  // Colours, cursor and scroll region back to the terminal's own; the cursor below the
  // last text, so the shell's prompt does not land inside the picture.
  std::string End();
  // The same on the terminal's alternate screen, for a program with a screen of its own.
  // Its end clears the picture first, so a terminal without an alternate screen is left
  // blank rather than with the picture behind the shell's prompt.
  std::string BeginOwnScreen();
  std::string EndOwnScreen();
  // The whole picture drawn again from the model (after the terminal changed its size),
  // the cursor, its visibility and the colour as the model has them.
  std::string Repaint();

  std::string ClearScreen();
  std::string SetColour(int fg, int bg);
  std::string MoveCursor(int row, int col);
  std::string ShowCursor(bool visible);
  std::string Write(std::string_view bytes);
  std::string NewLine();
  std::string CursorLeft();

 private:
  bool terminal() const { return target_ == Target::kTerminal; }
  void PutGlyph(std::string& out, unsigned char byte);

  ScreenModel model_;
  Target target_;
  bool utf8_;
  int drawnFg_ = -1;  // the colour the terminal draws in now (-1: not known)
  int drawnBg_ = -1;
};

}  // namespace tac
