// The message editor: up to MaxLines lines of 70 characters into MessageLines, with word
// wrap carrying a word to the next line and "/M" at the end of a line to finish early.
#include <algorithm>
#include <charconv>

#include "door/door.h"
#include "records/byte_fields.h"
#include "tools/number_text.h"

namespace tac {
namespace {

constexpr int16_t kLineLength = 70;

// Slot 0 holds the count as decimal text with one leading blank: 3 is " 3".
std::string CountText(int16_t count) {
  return " " + IntText(count);
}

// True when the line ends in exactly "/M" or "/m".
bool EndsWithMarker(const std::string& line) {
  if (line.size() < 2) return false;
  std::string_view tail(line.data() + line.size() - 2, 2);
  return tail == "/M" || tail == "/m";
}

}  // namespace

int16_t Door::EnteredLineCount() const {
  if (session.MessageLines.empty()) return 0;
  std::string text = TrimTrailingBlanks(TrimLeadingBlanks(session.MessageLines[0]));
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return static_cast<int16_t>(std::clamp(value, 0, 32767));
}

std::vector<std::string> Door::EnteredLines(int16_t n) const {
  const std::vector<std::string>& slots = session.MessageLines;
  std::vector<std::string> lines(static_cast<size_t>(n));
  for (size_t i = 1; i <= lines.size() && i < slots.size(); ++i) lines[i - 1] = slots[i];
  return lines;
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
  std::vector<std::string>& slots = session.MessageLines;
  if (slots.size() < static_cast<size_t>(maxLines) + 1)
    slots.resize(static_cast<size_t>(maxLines) + 1);
  // An int: a 16-bit counter running to a MaxLines of 32767 would wrap before the end.
  for (int i = 1; i <= maxLines; ++i) slots[static_cast<size_t>(i)].clear();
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
    std::string& line = slots[static_cast<size_t>(n)];
    t_.InputLine(line, KeyCode::kEnter, kLineLength, 0, LineMode::kPrintableWithWrap);
    if (EndsWithMarker(line)) {
      if (line.size() > 2) {
        line.resize(line.size() - 2);
      } else {
        line.clear();
        --n;
      }
      slots[0] = CountText(n);
      return;
    }
    if (t_.MinuteTick()) ShowTimeLeft();
    if (t_.CarrierLost()) t_.EndProgram();
    if (t_.TimeExpired()) TimeOverEnd();
  }
  slots[0] = CountText(maxLines);
}

}  // namespace tac
