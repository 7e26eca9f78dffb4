// The review of the message entered in this session: each line under its label.
#include "door/message_review.h"

#include "door/screen_header.h"
#include "tools/number_text.h"

namespace tac {

void ReviewMessage(Terminal& t, DoorKeys& keys, const Message& message) {
  ShowHeader(t);
  t.SetColour(PcColour::kLightMagenta, PcColour::kBlack);
  const int16_t n = message.Count();
  if (n == 0) {
    t.PutText("You still need to enter a message, select <E> at the main menu",
              OutputMode::kNewLineFirst, Position{3, 1});
  } else {
    t.PutText("This is the current message:", OutputMode::kNewLineFirst, Position{3, 1});
    // A count beyond the lines kept can only come from a hand-filled buffer: those lines
    // read as empty.
    const std::vector<std::string> lines = message.Entered();
    for (size_t i = 0; i < lines.size(); ++i) {
      t.SetColour(PcColour::kRed, PcColour::kBlack);
      t.PutText("Line " + IntText(static_cast<int16_t>(i + 1)) + ":", OutputMode::kNewLineFirst);
      t.SetColour(PcColour::kCyan, PcColour::kBlack);
      t.PutText(lines[i]);
    }
    t.PutText("", OutputMode::kNewLineFirst);
    t.SetColour(PcColour::kGreen, PcColour::kBlack);
  }
  t.PutText("Press any key to continue...", OutputMode::kNewLineFirst);
  keys.WaitAnyKey();
}

}  // namespace tac
