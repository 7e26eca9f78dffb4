#pragma once
// Sending the entered message as a telegram to one user of the BBS.
#include <string>
#include <vector>

#include "records/config_record.h"
#include "tools/terminal.h"

namespace tac {

// Asks for the addressee, looks the name up in the user index under the configuration's
// WorkPath and appends the telegram from `sender` to the addressee's file under its
// DisplayPath.
void SendTelegram(Terminal& t, const ConfigRecord& config, const std::string& sender,
                  const std::vector<std::string>& lines);

}  // namespace tac
