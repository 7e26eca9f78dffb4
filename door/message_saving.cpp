// Saving the entered message for the public (a telegram goes through
// telegram_sending.cpp), and the sysop's reactivation of the current public message.
#include "board/message_rules.h"
#include "board/operations.h"
#include "door/door.h"
#include "records/byte_fields.h"

namespace tac {
void Door::SaveMessage() {
  t_.PutText("", OutputMode::kClearScreenFirst);
  ShowHeader();
  if (!session.TelegramMode && session.MessageSaved) {
    t_.PutText("Message saved", OutputMode::kNewLineFirst, Position{10, 30});
    t_.Pause(1);
    return;
  }
  const int16_t n = EnteredLineCount();
  if (n == 0) {
    t_.PutText(
        "You need a current message before saving... select <E> at the "
        "main menu",
        OutputMode::kNewLineFirst, Position{3, 1});
    t_.PutText("Press any key to continue", OutputMode::kNewLineFirst);
    WaitAnyKey();
    return;
  }
  if (session.TelegramMode) {
    SendTelegram();
    return;
  }

  t_.SetColour(PcColour::kLightBlue, PcColour::kBlack);
  if (!board::SavingAllowed(session.Config)) {
    t_.PutText("The Sysop will not allow saving of public messages at this time ",
               OutputMode::kNewLineFirst);
    WaitAnyKey();
    return;
  }
  t_.PutText("Do you want to save this message? (Y/N)", OutputMode::kNewLineFirst, Position{3, 1});
  if (UpperCase(WaitKey()) != "Y") return;
  bool nameShown = true;
  if (UpperCase(std::string(1, session.Config.AllowSecret)) == "Y") {
    t_.PutText("You are allowed to post secretly, do you wish to do so? (Y/N)",
               OutputMode::kNewLineFirst, Position{4, 1});
    if (UpperCase(WaitKey()) == "Y") nameShown = false;
  }

  // The session takes the new status only once both files hold it.
  session.Status = board::SavePublic(session.Status, session.CallerName, nameShown,
                                     session.MessageLines.Entered());
  session.MessageSaved = true;

  t_.PutText("Message saved", OutputMode::kNewLineFirst, Position{10, 30});
  t_.Pause(1);
}

void Door::ReactivateMessage() {
  session.Status = board::Revive();
}

}  // namespace tac
