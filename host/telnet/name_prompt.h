#pragma once
// `gvhost telnet --ask-name`: a caller who comes in without a BBS in front says who they
// are before the logon, so that each caller of a trial server is a user of their own.
#include <chrono>
#include <optional>
#include <string>

#include "transport/transport.h"

namespace tac::host {

inline constexpr std::chrono::seconds kNamePromptLimit{120};

// Asks for a name and reads it with echo: printable ASCII up to the index's 30
// characters, Backspace (or Delete) to correct, Enter to finish; an empty line asks
// again, three times at most. Nothing when the caller hangs up, a hang-up signal comes,
// the limit passes or a fourth line without a name comes.
std::optional<std::string> AskCallerName(transport::Transport& caller,
                                         std::chrono::seconds limit = kNamePromptLimit);

}  // namespace tac::host
