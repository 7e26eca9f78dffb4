#pragma once
// The local console on the program's own standard input and output. The screen model
// is the truth; a terminal on standard output is drawn to follow it (see ScreenPainter),
// and a pipe or file there gets the plain text. Keys come from standard input: a
// terminal is read raw, and a pipe or file is read as typed keys so the programs can be
// scripted. The terminal is handed back as found when the object ends.
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/raw_input_mode.h"
#include "console/screen_painter.h"

namespace tac {

class PosixConsole : public Console {
 public:
  PosixConsole();  // standard input and output
  // Keys from `inFd`, the screen on `outFd`; neither is closed at the end.
  PosixConsole(int inFd, int outFd);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void ClearScreen() override { Send(painter_.ClearScreen()); }
  void SetColour(PcColour fg, PcColour bg) override {
    Send(painter_.SetColour(ColourNumber(fg), ColourNumber(bg)));
  }
  void MoveCursor(int row, int col) override { Send(painter_.MoveCursor(row, col)); }
  void ShowCursor(bool visible) override { Send(painter_.ShowCursor(visible)); }
  void Write(std::string_view bytes) override { Send(painter_.Write(bytes)); }
  void NewLine() override { Send(painter_.NewLine()); }
  // One write to the terminal for the line and its end.
  void WriteLine(std::string_view bytes) override;
  void CursorLeft() override { Send(painter_.CursorLeft()); }
  std::string ReadKey() override;
  int WaitDescriptor() const override;
  double SecondsToHeldKey() const override;
  const ScreenModel& Screen() const override { return painter_.Screen(); }

  // Colours, cursor, scroll region and terminal settings back as found; the destructor
  // does it too. Nothing more is drawn afterwards.
  void Restore();

 private:
  void Send(const std::string& bytes);
  // Moves whatever input has arrived into the decoder; never waits.
  void TakeInput();

  int inFd_;
  int outFd_;
  RawInputMode rawInput_;
  ScreenPainter painter_;
  KeyDecoder keys_;
  bool inputEnded_ = false;
  bool outputGone_ = false;
  bool restored_ = false;
};

}  // namespace tac
