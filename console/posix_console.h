#pragma once
// The local console on the program's own standard input and output. The screen model
// is the truth; a terminal on standard output is drawn to follow it (see ScreenPainter),
// and a pipe or file there gets the plain text. Keys come from standard input: a
// terminal is read raw, and a pipe or file is read as typed keys so the programs can be
// scripted. The terminal is handed back as found when the object ends.
//
// Nothing reaches the terminal before the first drawing, so a program that never draws
// (the viewer without local display) leaves the screen exactly as it was. A program with
// a screen of its own (the door, the viewer) draws on the terminal's alternate screen,
// and a terminal smaller than 80 x 25 gets one line saying so instead of the picture.
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/raw_input_mode.h"
#include "console/screen_painter.h"

namespace tac {

class PosixConsole : public Console {
 public:
  enum class ScreenUse {
    kShared,  // draws on the terminal's screen and leaves the text there (set-up, sweeper)
    kOwn,     // a screen of its own: the terminal is left as found (door, viewer)
  };

  // Standard input and output.
  explicit PosixConsole(ScreenUse use = ScreenUse::kShared);
  // Keys from `inFd`, the screen on `outFd`; neither is closed at the end.
  PosixConsole(int inFd, int outFd, ScreenUse use = ScreenUse::kShared);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void ClearScreen() override;
  void SetColour(PcColour fg, PcColour bg) override;
  void MoveCursor(int row, int col) override;
  void ShowCursor(bool visible) override;
  void Write(std::string_view bytes) override;
  void NewLine() override;
  // One write to the terminal for the line and its end.
  void WriteLine(std::string_view bytes) override;
  void CursorLeft() override;
  void LeaveOwnScreen() override;
  std::string ReadKey() override;
  int WaitDescriptor() const override;
  double SecondsToHeldKey() const override;
  const ScreenModel& Screen() const override { return painter_.Screen(); }

  // Colours, cursor, scroll region and terminal settings back as found; the destructor
  // does it too. Nothing more is drawn afterwards.
  void Restore();

 private:
  enum class Drawing {
    kNotYet,    // nothing sent: the terminal is as it was found
    kPicture,   // the 25 x 80 picture
    kTooSmall,  // the line about the size was sent; nothing more is drawn
    kLines,     // plain lines on the terminal's own screen (LeaveOwnScreen)
  };

  // The picture (or the size line) begins before the first drawing goes out.
  void StartDrawing();
  // Bytes of a drawing operation, unless the picture is not shown.
  void Draw(const std::string& bytes);
  void Send(const std::string& bytes);
  // Moves whatever input has arrived into the decoder; never waits.
  void TakeInput();
  // After a change of the terminal's size: the picture again, or the size line when the
  // terminal has become too small for it.
  void FollowResize();

  int inFd_;
  int outFd_;
  // Wakes on keys and on a change of the terminal's size (-1: keys alone, on inFd_).
  int wakeFd_ = -1;
  ScreenUse use_;
  RawInputMode rawInput_;
  ScreenPainter painter_;
  KeyDecoder keys_;
  Drawing drawing_ = Drawing::kNotYet;
  bool inputEnded_ = false;
  bool outputGone_ = false;
  bool restored_ = false;
};

}  // namespace tac
