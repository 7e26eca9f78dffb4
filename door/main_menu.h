#pragma once
// The main screen: the current message, the menu, the save-mode notice and the time left.
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "records/status_record.h"
#include "tools/terminal.h"

namespace tac {

struct MessageScreen {
  const StatusRecord& status;
  const std::vector<std::string>& lines;              // element 0 unused, then the message's lines
  const std::optional<board::NetworkOrigin>& origin;  // another BBS wrote it
  bool authorToCaller;                                // the caller's screen names the author too
  bool telegramsOffered;                              // the menu has the telegram toggle
  bool telegramMode;
};

void ShowMessageScreen(Terminal& t, const MessageScreen& screen);
// The notice of where a save goes, the other one blanked first.
void ShowSaveMode(Terminal& t, bool telegramMode);

}  // namespace tac
