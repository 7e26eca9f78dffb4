#pragma once
// GVTACSET, the sysop's set-up program: a fixed series of questions on the local console
// that writes gvtacbrd.cfg and resets gvtacbrd.dat, or with "ON" / "OFF" only the switch
// for public saving.
#include <string_view>

#include "console/console.h"
#include "tools/clock.h"

namespace tac {

// Runs the program for its command line (the arguments joined with single blanks) and
// returns the exit status: 0 when it ran to its end; 1 after a failure, whose number is
// then printed on a line of its own, or when the keyboard input ended (a script at its
// end, a hang-up) before the last answer, which leaves every file as it was.
int RunSetup(Console& console, Clock& clock, std::string_view commandLine);

}  // namespace tac
