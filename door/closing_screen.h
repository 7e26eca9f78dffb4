#pragma once
// The door's closing screen: the credits and the way back to the BBS.
#include <string>

#include "tools/terminal.h"

namespace tac {

// Shows the credits and "Returning you to" the BBS (its name as the configuration
// holds it, trailing blanks and all), pauses and ends the program.
[[noreturn]] void QuitWithCredits(Terminal& t, const std::string& bbsName);

}  // namespace tac
