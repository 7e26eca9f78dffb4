// Saving the entered message for the public; a telegram goes through
// telegram_sending.cpp.
#include "door/message_saving.h"

#include "board/message_rules.h"
#include "board/operations.h"
#include "door/screen_header.h"
#include "door/telegram_sending.h"
#include "records/byte_fields.h"
#include "records/config_record.h"

namespace tac {

void SaveMessage(Terminal& t, DoorKeys& keys, const SaveRequest& request) {
  t.PutText("", OutputMode::kClearScreenFirst);
  ShowHeader(t);
  if (!request.telegramMode && request.messageSaved) {
    t.PutText("Message saved", OutputMode::kNewLineFirst, Position{10, 30});
    t.Pause(1);
    return;
  }
  if (request.message.Count() == 0) {
    t.PutText(
        "You need a current message before saving... select <E> at the "
        "main menu",
        OutputMode::kNewLineFirst, Position{3, 1});
    t.PutText("Press any key to continue", OutputMode::kNewLineFirst);
    keys.WaitAnyKey();
    return;
  }
  if (request.telegramMode) {
    SendTelegram(t, request.config, request.callerName, request.message.Entered());
    return;
  }

  t.SetColour(PcColour::kLightBlue, PcColour::kBlack);
  if (!board::SavingAllowed(request.config)) {
    t.PutText("The Sysop will not allow saving of public messages at this time ",
              OutputMode::kNewLineFirst);
    keys.WaitAnyKey();
    return;
  }
  t.PutText("Do you want to save this message? (Y/N)", OutputMode::kNewLineFirst, Position{3, 1});
  if (UpperCase(keys.WaitKey()) != "Y") return;
  bool nameShown = true;
  if (SecretAllowed(request.config)) {
    t.PutText("You are allowed to post secretly, do you wish to do so? (Y/N)",
              OutputMode::kNewLineFirst, Position{4, 1});
    if (UpperCase(keys.WaitKey()) == "Y") nameShown = false;
  }

  // The session takes the new status only once both files hold it.
  request.status =
      board::SavePublic(request.status, request.callerName, nameShown, request.message.Entered());
  request.messageSaved = true;

  t.PutText("Message saved", OutputMode::kNewLineFirst, Position{10, 30});
  t.Pause(1);
}

}  // namespace tac
