// The review of the message entered in this session: each line under its label.
#include "door/door.h"
#include "tools/number_text.h"

namespace tac {

void Door::ReviewMessage() {
  ShowHeader();
  t_.SetColour(PcColour::kLightMagenta, PcColour::kBlack);
  const int16_t n = EnteredLineCount();
  if (n == 0) {
    t_.PutText("You still need to enter a message, select <E> at the main menu",
               OutputMode::kNewLineFirst, Position{3, 1});
  } else {
    t_.PutText("This is the current message:", OutputMode::kNewLineFirst, Position{3, 1});
    // A count beyond the lines kept can only come from a hand-filled buffer: those lines
    // read as empty.
    const std::vector<std::string> lines = session.MessageLines.Entered();
    for (size_t i = 0; i < lines.size(); ++i) {
      t_.SetColour(PcColour::kRed, PcColour::kBlack);
      t_.PutText("Line " + IntText(static_cast<int16_t>(i + 1)) + ":", OutputMode::kNewLineFirst);
      t_.SetColour(PcColour::kCyan, PcColour::kBlack);
      t_.PutText(lines[i]);
    }
    t_.PutText("", OutputMode::kNewLineFirst);
    t_.SetColour(PcColour::kGreen, PcColour::kBlack);
  }
  t_.PutText("Press any key to continue...", OutputMode::kNewLineFirst);
  WaitAnyKey();
}

}  // namespace tac
