#pragma once
// The door's session state: one instance for the whole run, read by every part of the
// door.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "door/message.h"
#include "records/config_record.h"
#include "records/status_record.h"

namespace tac {

struct DoorSession {
  std::string CallerName;
  int16_t CallerLevel = 0;
  // False when the host gave a level outside 16 bits (CallerLevel holds it clamped): such
  // a caller is never the sysop, whatever SysopLevel says.
  bool CallerLevelFits = true;
  int16_t MinutesLeft = 0;
  int16_t DoorPort = 0;
  int16_t HardwareFlow = 0;
  bool TelegramMode = false;  // a save is sent as a telegram, not to the public
  bool MessageSaved = false;  // a public save was made in this session
  // The current public message (element 0 unused): as many lines as CurrentMessageLines
  // takes.
  std::vector<std::string> CurrentMessage;
  // Where it came from, when another BBS wrote it.
  std::optional<board::NetworkOrigin> CurrentOrigin;
  // The message being written: its lines and their count.
  Message MessageLines;
  ConfigRecord Config;
  StatusRecord Status;
};

}  // namespace tac
