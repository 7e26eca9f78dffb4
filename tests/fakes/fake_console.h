#pragma once
// The local console in memory: the screen model, and keys typed at the local keyboard.
#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tac::testing {

class FakeConsole : public Console {
 public:
  void ClearScreen() override { screen.Clear(); }
  void SetColour(PcColour fg, PcColour bg) override {
    screen.SetColour(ColourNumber(fg), ColourNumber(bg));
  }
  void MoveCursor(int row, int col) override { screen.MoveCursor(row, col); }
  void ShowCursor(bool visible) override { screen.SetCursorVisible(visible); }
  void Write(std::string_view bytes) override {
    screen.Write(bytes);
    written.append(bytes);
  }
  void NewLine() override { screen.NewLine(); }
  void CursorLeft() override { screen.CursorLeft(); }
  std::string ReadKey() override;
  int WaitDescriptor() const override { return -1; }
  const ScreenModel& Screen() const override { return screen; }

  // Ordinary keys, one character each.
  void Type(std::string_view keys);
  // An extended key: code 0 then `code` (134 is F12).
  void TypeExtended(int code) { keys.push_back(std::string(1, '\0') + static_cast<char>(code)); }

  ScreenModel screen;
  std::string written;  // every byte written, in order
  std::deque<std::string> keys;
};

}  // namespace tac::testing
