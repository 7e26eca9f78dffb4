// The message editor: up to MaxLines lines of 70 characters into the session's message,
// with word wrap carrying a word to the next line and "/M" at the end of a line to finish
// early.
#include "door/message_editor.h"

#include <algorithm>

#include "board/message_rules.h"
#include "door/screen_header.h"
#include "records/byte_fields.h"
#include "tools/number_text.h"

namespace tac {
namespace {

// True when the line ends in exactly "/M" or "/m".
bool EndsWithMarker(const std::string& line) {
  if (line.size() < 2) return false;
  std::string_view tail(line.data() + line.size() - 2, 2);
  return tail == "/M" || tail == "/m";
}

}  // namespace

void EditMessage(Terminal& t, DoorKeys& keys, int16_t maxLinesAllowed, Message& message,
                 bool& messageSaved) {
  t.PutText("", OutputMode::kClearScreenFirst);
  if (message.Count() != 0) {
    t.SetColour(PcColour::kRed, PcColour::kBlack);
    t.PutText("If you continue, you will erase the current message", OutputMode::kClearScreenFirst,
              Position{3, 1});
    t.SetColour(PcColour::kLightBlue, PcColour::kBlack);
    t.PutText(" Continue (Y/N)");
    if (UpperCase(keys.WaitKey()) != "Y") return;
    t.PutText("", OutputMode::kClearScreenFirst);
  }
  ShowHeader(t);

  const int16_t maxLines = board::MessageLinesAllowed(maxLinesAllowed);
  std::vector<std::string>& lines = message.lines;
  if (lines.size() < static_cast<size_t>(maxLines)) lines.resize(static_cast<size_t>(maxLines));
  // The old count stays until the editor finishes.
  for (size_t i = 0; i < static_cast<size_t>(maxLines); ++i) lines[i].clear();
  messageSaved = false;

  ShowTimeLeft(t);
  t.SetColour(PcColour::kYellow, PcColour::kBlack);
  t.PutText("You have " + IntText(maxLinesAllowed) + " lines allowed for your message",
            OutputMode::kNewLineFirst, Position{3, 1});
  t.PutText("Press enter to finish a line.  /M and <ENTER> to exit to the command menu",
            OutputMode::kNewLineFirst);
  t.PutText("...You may begin", OutputMode::kNewLineFirst);
  t.ClearCarryOver();

  int16_t n = 0;
  while (n < maxLines) {
    ++n;
    t.SetColour(PcColour::kRed, PcColour::kBlack);
    t.PutText("Line " + IntText(n) + ":", OutputMode::kNewLineFirst,
              Position{static_cast<int16_t>(n + 5), 1});
    t.SetColour(PcColour::kCyan, PcColour::kBlack);
    std::string& line = lines[static_cast<size_t>(n) - 1];
    t.InputLine(line, KeyCode::kEnter, board::kMessageLineLength, 0, LineMode::kPrintableWithWrap);
    if (EndsWithMarker(line)) {
      if (line.size() > 2) {
        line.resize(line.size() - 2);
      } else {
        line.clear();
        --n;
      }
      message.count = n;
      return;
    }
    if (t.MinuteTick()) ShowTimeLeft(t);
    if (t.CarrierLost()) t.EndProgram();
    if (t.TimeExpired()) keys.TimeOverEnd();
  }
  message.count = maxLines;
}

}  // namespace tac
