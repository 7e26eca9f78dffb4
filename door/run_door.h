#pragma once
// The door's program-wide error report, and the run of a whole session under it.
#include <cstdint>
#include <string>

#include "tools/terminal.h"

namespace tac {

// "Error " and the code in the plain number format ("Error  53 ") in grey on the local
// console only, the line ended, and the serial port handed back. The caller then ends
// the program with status 1, so the BBS can log the failure.
void ErrorExit(Terminal& terminal, int16_t code);

// Runs the door for this (already upper-cased) command line with the error report armed
// around it, and returns the exit status: the end of the program gives its status, a
// Failure its code in the error report, running out of memory code 7 and any other
// unexpected failure code 5 (all three then status 1).
int RunDoor(Terminal& terminal, const std::string& commandLine);

}  // namespace tac
