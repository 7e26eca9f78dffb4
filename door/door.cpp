// The Door's screens: each handed the terminal, the key waits and the few fields of the
// session it uses.
#include "door/door.h"

#include "board/operations.h"
#include "door/closing_screen.h"
#include "door/main_menu.h"
#include "door/message_editor.h"
#include "door/message_review.h"
#include "door/message_saving.h"
#include "door/screen_header.h"
#include "records/config_record.h"

namespace tac {

void Door::ShowHeader() {
  tac::ShowHeader(t_);
}

void Door::ShowTimeLeft() {
  tac::ShowTimeLeft(t_);
}

void Door::ShowMessageScreen(const std::vector<std::string>& lines, int16_t level) {
  tac::ShowMessageScreen(
      t_, {.status = session.Status,
           .lines = lines,
           .origin = session.CurrentOrigin,
           .authorToCaller = level == session.Config.SysopLevel && session.CallerLevelFits,
           .telegramsOffered = TelegramsOffered(session.Config),
           .telegramMode = session.TelegramMode});
}

void Door::ShowSaveMode() {
  tac::ShowSaveMode(t_, session.TelegramMode);
}

void Door::EditMessage() {
  tac::EditMessage(t_, *this, session.Config.MaxLines, session.MessageLines, session.MessageSaved);
}

void Door::ReviewMessage() {
  tac::ReviewMessage(t_, *this, session.MessageLines);
}

void Door::SaveMessage() {
  tac::SaveMessage(t_, *this,
                   {.config = session.Config,
                    .callerName = session.CallerName,
                    .message = session.MessageLines,
                    .telegramMode = session.TelegramMode,
                    .messageSaved = session.MessageSaved,
                    .status = session.Status});
}

void Door::ReactivateMessage() {
  session.Status = board::Revive();
}

void Door::QuitWithCredits() {
  tac::QuitWithCredits(t_, session.Config.BbsName);
}

void Door::TimeOverEnd() {
  QuitWithCredits();
}

}  // namespace tac
