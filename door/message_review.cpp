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
    const std::vector<std::string>& slots = session.MessageLines;
    // An int: a 16-bit counter would wrap at a count of 32767 and never end.
    for (int i = 1; i <= n; ++i) {
      t_.SetColour(PcColour::kRed, PcColour::kBlack);
      t_.PutText("Line " + IntText(static_cast<int16_t>(i)) + ":", OutputMode::kNewLineFirst);
      t_.SetColour(PcColour::kCyan, PcColour::kBlack);
      // A count beyond the slots can only come from a hand-filled buffer: those lines are empty.
      const size_t slot = static_cast<size_t>(i);
      t_.PutText(slot < slots.size() ? slots[slot] : std::string());
    }
    t_.PutText("", OutputMode::kNewLineFirst);
    t_.SetColour(PcColour::kGreen, PcColour::kBlack);
  }
  t_.PutText("Press any key to continue...", OutputMode::kNewLineFirst);
  WaitAnyKey();
}

}  // namespace tac
