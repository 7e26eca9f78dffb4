#pragma once
// The coloured title line at the top of every door screen, and the time left.
#include "tools/terminal.h"

namespace tac {

void ShowHeader(Terminal& t);
// The minutes left of the session: at the title's end, or on a line of their own on a
// caller's terminal without ANSI.
void ShowTimeLeft(Terminal& t);

}  // namespace tac
