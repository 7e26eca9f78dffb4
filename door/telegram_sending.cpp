// Sending the entered message as a telegram to one user of the BBS: the name looked up
// in the user index, a last question, and the telegram appended to the user's file.
#include "door/door.h"
#include "door/telegram_file.h"
#include "door/user_index.h"
#include "records/byte_fields.h"

namespace tac {

void Door::SendTelegram() {
  t_.SetColour(PcColour::kLightBlue, PcColour::kBlack);
  t_.PutText("", OutputMode::kNewLineFirst);
  t_.PutText("Please enter the callers name you wish to send the telegram to.",
             OutputMode::kNewLineAfter);
  std::string name;
  t_.InputLine(name, KeyCode::kEnter, 30, 0, LineMode::kPrintable);
  t_.PutText("Searching for " + name + ":", OutputMode::kNewLineFirst);

  const FoundUser user = LookUpUser(TrimTrailingBlanks(session.Config.WorkPath), name);
  if (user.Outcome == UserSearch::kUnreadable || user.Outcome == UserSearch::kNoIndex) {
    t_.PutText(
        "Please tell your sysop the path configuration is incorrect... "
        "telegram",
        OutputMode::kNewLineFirst);
    t_.PutText("cannot be sent...", OutputMode::kNewLineFirst);
    t_.Pause(2);
    return;
  }
  if (!user.found()) {
    t_.PutText("Cannot find " + name + " please try again", OutputMode::kNewLineFirst);
    t_.Pause(2);
    return;
  }

  t_.PutText("Once you send this message, you cannot erase it. ", OutputMode::kNewLineFirst);
  t_.PutText("Continue (y/n) ", OutputMode::kNewLineFirst);
  if (UpperCase(t_.GetKey(true)) != "Y") {
    t_.PutText("Aborted...", OutputMode::kNewLineFirst);
    t_.Pause(1);
    return;
  }
  // The date and time are read as the telegram is written; the notice follows
  // only once the file is closed.
  const CalendarNow now = t_.clock().Calendar();
  AppendTelegram(
      TelegramFileName(session.Config.DisplayPath, user.Number),
      TelegramLines(now.date, now.time, session.CallerName, session.MessageLines.Entered()));
  t_.PutText("Telegram saved...", OutputMode::kNewLineFirst);
  t_.Pause(1);
}

}  // namespace tac
