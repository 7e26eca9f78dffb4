// The message editor: up to MaxLines lines of 70 characters into the session's message,
// with word wrap carrying a word to the next line and "/M" at the end of a line to finish
// early.
#include <algorithm>

#include "door/door.h"
#include "records/byte_fields.h"
#include "tools/number_text.h"

namespace tac {
namespace {

constexpr int16_t kLineLength = 70;

// True when the line ends in exactly "/M" or "/m".
bool EndsWithMarker(const std::string& line) {
  if (line.size() < 2) return false;
  std::string_view tail(line.data() + line.size() - 2, 2);
  return tail == "/M" || tail == "/m";
}

}  // namespace

int16_t Door::EnteredLineCount() const {
  return session.MessageLines.Count();
}

void Door::EditMessage() {
  t_.PutText("", OutputMode::kClearScreenFirst);
  if (EnteredLineCount() != 0) {
    t_.SetColour(PcColour::kRed, PcColour::kBlack);
    t_.PutText("If you continue, you will erase the current message", OutputMode::kClearScreenFirst,
               Position{3, 1});
    t_.SetColour(PcColour::kLightBlue, PcColour::kBlack);
    t_.PutText(" Continue (Y/N)");
    if (UpperCase(WaitKey()) != "Y") return;
    t_.PutText("", OutputMode::kClearScreenFirst);
  }
  ShowHeader();

  // A record read from a short or garbled file may hold no sensible MaxLines: a negative
  // one allows no line at all.
  const int16_t maxLines = std::max<int16_t>(session.Config.MaxLines, 0);
  Message& message = session.MessageLines;
  std::vector<std::string>& lines = message.lines;
  if (lines.size() < static_cast<size_t>(maxLines)) lines.resize(static_cast<size_t>(maxLines));
  // The old count stays until the editor finishes.
  for (size_t i = 0; i < static_cast<size_t>(maxLines); ++i) lines[i].clear();
  session.MessageSaved = false;

  ShowTimeLeft();
  t_.SetColour(PcColour::kYellow, PcColour::kBlack);
  t_.PutText("You have " + IntText(session.Config.MaxLines) + " lines allowed for your message",
             OutputMode::kNewLineFirst, Position{3, 1});
  t_.PutText("Press enter to finish a line.  /M and <ENTER> to exit to the command menu",
             OutputMode::kNewLineFirst);
  t_.PutText("...You may begin", OutputMode::kNewLineFirst);
  t_.ClearCarryOver();

  int16_t n = 0;
  while (n < maxLines) {
    ++n;
    t_.SetColour(PcColour::kRed, PcColour::kBlack);
    t_.PutText("Line " + IntText(n) + ":", OutputMode::kNewLineFirst,
               Position{static_cast<int16_t>(n + 5), 1});
    t_.SetColour(PcColour::kCyan, PcColour::kBlack);
    std::string& line = lines[static_cast<size_t>(n) - 1];
    t_.InputLine(line, KeyCode::kEnter, kLineLength, 0, LineMode::kPrintableWithWrap);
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
    if (t_.MinuteTick()) ShowTimeLeft();
    if (t_.CarrierLost()) t_.EndProgram();
    if (t_.TimeExpired()) TimeOverEnd();
  }
  message.count = maxLines;
}

}  // namespace tac
