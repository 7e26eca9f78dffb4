// The main screen (the current message, the menu, the save-mode notice, the time left)
// and the loop that reads one key at a time and dispatches it.
#include "door/main_menu.h"

#include <exception>
#include <string_view>

#include "board/message_rules.h"
#include "board/snapshot.h"
#include "door/door.h"
#include "door/door_startup.h"
#include "door/screen_header.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "tools/shown_name.h"

namespace tac {
namespace {

constexpr const char* kPublicNotice = "Message will be saved for the public";
constexpr const char* kTelegramNotice = "Message will be saved as a telegram";
constexpr int16_t kNoticeRow = 19;
constexpr int16_t kNoticeCol = 17;
constexpr int16_t kMenuCol = 20;
constexpr char kBell[] = "\a";
// Beside the heading (which ends at column 21), for a message from another BBS; its name
// cut so that the row ends before the screen's last column.
constexpr std::string_view kOriginText = "  from another BBS: ";
constexpr size_t kOriginNameWidth = 79 - 21 - kOriginText.size();
constexpr std::string_view kAnonymousElsewhere = "anonymous, known only at its own BBS";

}  // namespace

void ShowMessageScreen(Terminal& t, const MessageScreen& screen) {
  const StatusRecord& status = screen.status;
  const std::vector<std::string>& lines = screen.lines;
  t.SetColour(PcColour::kMagenta, PcColour::kBlack);
  t.PutText("", OutputMode::kNewLineFirst);
  t.PutText("Previous Message:", OutputMode::kNewLineFirst, Position{3, 5});
  t.SetColour(PcColour::kCyan, PcColour::kBlack);
  if (board::HoldsMessage(status) && screen.origin) {
    t.PutText(std::string(kOriginText) +
                  ShownName(board::OriginBbsName(*screen.origin, kOriginNameWidth)),
              OutputMode::kPlain);
  }
  if (board::HoldsMessage(status)) {
    for (int i = 1; i <= status.LineCount && static_cast<size_t>(i) < lines.size(); ++i) {
      t.PutText(lines[static_cast<size_t>(i)], OutputMode::kNewLineFirst);
    }
    if (board::IsExpired(status)) t.PutText("This message is EXPIRED", OutputMode::kNewLineFirst);
    // An anonymous author of another BBS is named nowhere on the way here: only that
    // BBS's history keeps the name.
    const std::string name = TrimTrailingBlanks(status.Author);
    const std::string author =
        "Sysop info: Message author is " +
        (name.empty() && screen.origin ? std::string(kAnonymousElsewhere) : ShownName(name));
    // The caller's screen names the author only for the sysop; the local one always.
    if (screen.authorToCaller) {
      t.PutRemote(author, OutputMode::kNewLineFirst, Position{20, 1});
    }
    t.PutLocal(author, OutputMode::kNewLineFirst, Position{20, 1});
  } else {
    t.PutText("No Message Available", OutputMode::kNewLineFirst);
  }
  t.PutText("", OutputMode::kNewLineFirst);
  t.SetColour(PcColour::kWhite, PcColour::kBlack);
  t.PutText("E]  Enter a message", OutputMode::kNewLineFirst, Position{13, kMenuCol});
  t.PutText("R]  Review message", OutputMode::kNewLineFirst, Position{14, kMenuCol});
  t.PutText("S]  Save message", OutputMode::kNewLineFirst, Position{15, kMenuCol});
  t.PutText("Q]  Abort and quit back to BBS", OutputMode::kNewLineFirst, Position{16, kMenuCol});
  if (screen.telegramsOffered) {
    t.PutText("T]  Toggle as message or telegram", OutputMode::kNewLineFirst,
              Position{17, kMenuCol});
  }
  t.PutText("", OutputMode::kNewLineFirst);
  ShowSaveMode(t, screen.telegramMode);
  ShowTimeLeft(t);
}

void ShowSaveMode(Terminal& t, bool telegram) {
  // The old notice first in black on black, which blanks it on an ANSI screen.
  t.SetColour(PcColour::kBlack, PcColour::kBlack);
  t.PutText(telegram ? kPublicNotice : kTelegramNotice, OutputMode::kPlain,
            Position{kNoticeRow, kNoticeCol});
  t.SetColour(PcColour::kYellow, PcColour::kBlack);
  t.PutText(telegram ? kTelegramNotice : kPublicNotice, OutputMode::kNewLineFirst,
            Position{kNoticeRow, kNoticeCol});
  t.SetColour(PcColour::kWhite, PcColour::kBlack);
}

void Door::ReloadCurrentMessage() {
  // The status and the text as one snapshot under the shared files' lock: a message
  // another node saved meanwhile is shown with its own status, never with the old one.
  // A status file deleted meanwhile leaves the session's copy and its screen as they
  // are: a save writes that record to a new file.
  board::Snapshot snapshot = board::TakeSnapshot({.access = board::Access::kWriteIfAble,
                                                  .statusMayBeMissing = true,
                                                  .text = board::TextWanted::kPresent,
                                                  .origin = true});
  if (snapshot.statusMissing) return;
  session.Status = snapshot.status;
  session.CurrentOrigin = snapshot.origin;
  if (!board::HoldsMessage(session.Status)) return;
  if (snapshot.textFailure) std::rethrow_exception(snapshot.textFailure);
  session.CurrentMessage =
      CurrentMessageLines(snapshot.text, session.Status.LineCount, session.Config.MaxLines);
}

void Door::MainMenu() {
  auto redraw = [this] {
    ReloadCurrentMessage();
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
      redraw();
    } else if (key == "T") {
      if (TelegramsOffered(session.Config)) {
        session.TelegramMode = !session.TelegramMode;
        ShowSaveMode();
      }
    } else if (key == "O") {
      // In memory only: the configuration file keeps its value for the next run.
      if (IsSysop()) session.Config.SavingOff = 0;
    } else if (key == "!") {
      if (IsSysop()) {
        ReactivateMessage();
        redraw();
      }
    } else {
      t_.PutLocal(kBell);
      t_.PutRemote(kBell);
    }
  }
}

}  // namespace tac
