#pragma once
// The local text console of the BBS machine: a 25 x 80 screen in 16 colours on 8
// backgrounds with blinking, and a keyboard read that never waits.
#include <string>
#include <string_view>

#include "console/pc_colour.h"
#include "console/screen_model.h"

namespace tac {

class Console {
 public:
  virtual ~Console() = default;
  // Clears the screen in the current background colour; the cursor goes to row 1, col 1.
  virtual void ClearScreen() = 0;
  // fg 0-15, 16-31 blinking; bg 0-7 (8 is accepted too: the error report's grey).
  virtual void SetColour(PcColour fg, PcColour bg) = 0;
  // Row 1-25, column 1-80.
  virtual void MoveCursor(int row, int col) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Writes CP437 bytes at the cursor in the current colour: past column 80 wraps, a new
  // line at the bottom scrolls, 7 rings the bell, CR and LF move the cursor.
  virtual void Write(std::string_view bytes) = 0;
  // The cursor to the start of the next line (scrolling at the bottom).
  virtual void NewLine() = 0;
  // Write, then NewLine; a console may send both at once.
  virtual void WriteLine(std::string_view bytes) {
    Write(bytes);
    NewLine();
  }
  // The cursor one column left (not past column 1).
  virtual void CursorLeft() = 0;
  // A key: "" for none, one character, or two (code 0 then the PC's extended key code).
  virtual std::string ReadKey() = 0;
  // The descriptor a wait may sleep on for keys, or -1 when there is none (or no more).
  virtual int WaitDescriptor() const = 0;
  // Seconds until bytes already read make a key by themselves (a lone ESC becomes the
  // Esc key), which no descriptor will report; negative when none are held.
  virtual double SecondsToHeldKey() const { return -1; }
  // The screen as it stands now.
  virtual const ScreenModel& Screen() const = 0;
  // For the last words of a program that ends on a failure: from here on the text goes
  // to the terminal's own screen, where it stays after the program ends. A console
  // without a screen of its own does nothing.
  virtual void LeaveOwnScreen() {}
};

}  // namespace tac
