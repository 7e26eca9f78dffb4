// The main screen (the current message, the menu, the save-mode notice, the time left)
// and the loop that reads one key at a time and dispatches it.
#include "door/door.h"
#include "door/door_startup.h"
#include "records/byte_fields.h"

namespace tac {
namespace {

constexpr const char* kPublicNotice = "Message will be saved for the public";
constexpr const char* kTelegramNotice = "Message will be saved as a telegram";
constexpr int16_t kNoticeRow = 19;
constexpr int16_t kNoticeCol = 17;
constexpr int16_t kMenuCol = 20;
constexpr char kBell[] = "\a";

}  // namespace

void Door::ShowMessageScreen(const std::vector<std::string>& lines, int16_t level) {
  const StatusRecord& status = session.Status;
  t_.SetColour(5, 0);
  t_.PutText("", 2, 0, 0);
  t_.PutText("Previous Message:", 2, 3, 5);
  t_.SetColour(3, 0);
  if (status.MsgPresent == 1) {
    for (int i = 1; i <= status.LineCount && static_cast<size_t>(i) < lines.size(); ++i) {
      t_.PutText(lines[static_cast<size_t>(i)], 2, 0, 0);
    }
    if (status.Expired == 1) t_.PutText("This message is EXPIRED", 2, 0, 0);
    const std::string author = "Sysop info: Message author is " + TrimTrailingBlanks(status.Author);
    // The caller's screen names the author only for the sysop; the local one always.
    if (level == session.Config.SysopLevel) t_.PutRemote(author, 2, 20, 1);
    t_.PutLocal(author, 2, 20, 1);
  } else {
    t_.PutText("No Message Available", 2, 0, 0);
  }
  t_.PutText("", 2, 0, 0);
  t_.SetColour(15, 0);
  t_.PutText("E]  Enter a message", 2, 13, kMenuCol);
  t_.PutText("R]  Review message", 2, 14, kMenuCol);
  t_.PutText("S]  Save message", 2, 15, kMenuCol);
  t_.PutText("Q]  Abort and quit back to BBS", 2, 16, kMenuCol);
  if (session.Config.Telegrams == 'Y') {
    t_.PutText("T]  Toggle as message or telegram", 2, 17, kMenuCol);
  }
  t_.PutText("", 2, 0, 0);
  ShowSaveMode();
  ShowTimeLeft();
}

void Door::ShowSaveMode() {
  // The old notice first in black on black, which blanks it on an ANSI screen.
  const bool telegram = session.TelegramMode == 1;
  t_.SetColour(0, 0);
  t_.PutText(telegram ? kPublicNotice : kTelegramNotice, 0, kNoticeRow, kNoticeCol);
  t_.SetColour(14, 0);
  t_.PutText(telegram ? kTelegramNotice : kPublicNotice, 2, kNoticeRow, kNoticeCol);
  t_.SetColour(15, 0);
}

void Door::ReloadCurrentMessage() {
  const int16_t count = session.Status.LineCount;
  session.CurrentMessage.assign(count > 0 ? static_cast<size_t>(count) + 1 : 1, std::string());
  LoadCurrentMessage(session.CurrentMessage);
}

void Door::MainMenu() {
  auto redraw = [this] {
    ShowHeader();
    ShowMessageScreen(session.CurrentMessage, session.CallerLevel);
  };
  for (;;) {
    // Typed-ahead modem input is dropped; the local keyboard is not.
    t_.serial().SerialDiscardInput();
    const std::string key = UpperCase(WaitKey());
    if (key == "Q") {
      QuitWithCredits();
    } else if (key == "E") {
      EditMessage();
      redraw();
    } else if (key == "R") {
      ReviewMessage();
      redraw();
    } else if (key == "S") {
      SaveMessage();
      if (session.Status.MsgPresent == 1) ReloadCurrentMessage();
      redraw();
    } else if (key == "T") {
      if (session.Config.Telegrams == 'Y') {
        session.TelegramMode = session.TelegramMode == 1 ? 0 : 1;
        ShowSaveMode();
      }
    } else if (key == "O") {
      // In memory only: the configuration file keeps its value for the next run.
      if (IsSysop()) session.Config.SavingOff = 0;
    } else if (key == "!") {
      if (IsSysop()) {
        ReactivateMessage();
        if (session.Status.MsgPresent == 1) ReloadCurrentMessage();
        redraw();
      }
    } else {
      t_.PutLocal(kBell, 0, 0, 0);
      t_.PutRemote(kBell, 0, 0, 0);
    }
  }
}

}  // namespace tac
