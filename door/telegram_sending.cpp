// Sending the entered message as a telegram to one user of the BBS: the name looked up
// in the user index, a last question, and the telegram appended to the user's file.
#include "door/telegram_sending.h"

#include "door/telegram_file.h"
#include "door/user_index.h"
#include "records/byte_fields.h"

namespace tac {

void SendTelegram(Terminal& t, const ConfigRecord& config, const std::string& sender,
                  const std::vector<std::string>& lines) {
  t.SetColour(PcColour::kLightBlue, PcColour::kBlack);
  t.PutText("", OutputMode::kNewLineFirst);
  t.PutText("Please enter the callers name you wish to send the telegram to.",
            OutputMode::kNewLineAfter);
  std::string name;
  t.InputLine(name, KeyCode::kEnter, 30, 0, LineMode::kPrintable);
  t.PutText("Searching for " + name + ":", OutputMode::kNewLineFirst);

  const FoundUser user = LookUpUser(TrimTrailingBlanks(config.WorkPath), name);
  if (user.Outcome == UserSearch::kUnreadable || user.Outcome == UserSearch::kNoIndex) {
    t.PutText(
        "Please tell your sysop the path configuration is incorrect... "
        "telegram",
        OutputMode::kNewLineFirst);
    t.PutText("cannot be sent...", OutputMode::kNewLineFirst);
    t.Pause(2);
    return;
  }
  if (!user.found()) {
    t.PutText("Cannot find " + name + " please try again", OutputMode::kNewLineFirst);
    t.Pause(2);
    return;
  }

  t.PutText("Once you send this message, you cannot erase it. ", OutputMode::kNewLineFirst);
  t.PutText("Continue (y/n) ", OutputMode::kNewLineFirst);
  if (UpperCase(t.GetKey(true)) != "Y") {
    t.PutText("Aborted...", OutputMode::kNewLineFirst);
    t.Pause(1);
    return;
  }
  // The date and time are read as the telegram is written; the notice follows
  // only once the file is closed.
  const CalendarNow now = t.clock().Calendar();
  AppendTelegram(TelegramPath(config.DisplayPath, user.Number),
                 TelegramLines(now.date, now.time, sender, lines));
  t.PutText("Telegram saved...", OutputMode::kNewLineFirst);
  t.Pause(1);
}

}  // namespace tac
