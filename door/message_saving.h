#pragma once
// Saving the entered message: for the public, or as a telegram in telegram mode.
#include <string>

#include "door/door_keys.h"
#include "door/message.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tools/terminal.h"

namespace tac {

// What the save reads of the session, and the two fields it writes.
struct SaveRequest {
  const ConfigRecord& config;
  const std::string& callerName;
  const Message& message;
  bool telegramMode;
  bool& messageSaved;    // set by a public save
  StatusRecord& status;  // the new status, once both files hold it
};

void SaveMessage(Terminal& t, DoorKeys& keys, const SaveRequest& request);

}  // namespace tac
