// Saving the entered message for the public or as a telegram, and the sysop's
// reactivation of the current public message.
#include <algorithm>

#include "board/operations.h"
#include "door/door.h"
#include "door/telegram_file.h"
#include "door/user_index.h"
#include "records/byte_fields.h"

namespace tac {
namespace {

// Lines 1 to n of the buffer; slots the buffer lacks read as empty lines.
std::vector<std::string> EnteredLines(const std::vector<std::string>& slots, int16_t n) {
  std::vector<std::string> lines(static_cast<size_t>(n));
  for (size_t i = 1; i <= lines.size() && i < slots.size(); ++i) lines[i - 1] = slots[i];
  return lines;
}

}  // namespace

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
    SendTelegram(n);
    return;
  }

  t_.SetColour(PcColour::kLightBlue, PcColour::kBlack);
  if (session.Config.SavingOff == 1) {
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
                                     EnteredLines(session.MessageLines, n));
  session.MessageSaved = true;

  t_.PutText("Message saved", OutputMode::kNewLineFirst, Position{10, 30});
  t_.Pause(1);
}

void Door::SendTelegram(int16_t lineCount) {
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
  if (UpperCase(t_.GetKey(1)) != "Y") {
    t_.PutText("Aborted...", OutputMode::kNewLineFirst);
    t_.Pause(1);
    return;
  }
  // The date and time are read as the telegram is written; the notice follows
  // only once the file is closed.
  const CalendarNow now = t_.clock().Calendar();
  AppendTelegram(TelegramFileName(session.Config.DisplayPath, user.Number),
                 TelegramLines(now.date, now.time, session.CallerName,
                               EnteredLines(session.MessageLines, lineCount)));
  t_.PutText("Telegram saved...", OutputMode::kNewLineFirst);
  t_.Pause(1);
}

void Door::ReactivateMessage() {
  session.Status = board::Revive();
}

}  // namespace tac
